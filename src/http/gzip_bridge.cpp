#include "http/gzip_bridge.h"

namespace http {

Bytes gunzip(app::GzipService* gzip, const Bytes& body, app::GzipService::Outcome* outcome) {
  if (body.empty()) {
    if (outcome) *outcome = app::GzipService::Outcome::not_gzip;
    return {};
  }
  if (!gzip) {
    // Callers without the process's services (the command line, the script list) share one.
    static app::GzipService shared;
    return shared.decompress(body, outcome);
  }
  return gzip->decompress(body, outcome);
}

}  // namespace http
