#include "http/gzip_bridge.h"

#include "app/loader/gzip_service.h"

namespace http {

Bytes gunzip(app::GzipService*, const Bytes&) {
  // The gzip service has no decoder yet: the body is used as it came.
  return {};
}

}  // namespace http
