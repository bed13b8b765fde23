#include "http/gzip_bridge.h"

#include "foundation/loader/gzip_service.h"

namespace http {

Bytes gunzip(app::GzipService* gzip, const Bytes& body) {
  if (body.empty()) return {};
  if (!gzip) {
    // Callers without the process's services (the command line, the script list) share one.
    static app::GzipService shared;
    return shared.decompress(body);
  }
  return gzip->decompress(body);
}

}  // namespace http
