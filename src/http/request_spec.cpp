/*
 * Hands out the single process-wide mutex, created on first call.
 */
#include "http/request_spec.h"

namespace http {

std::mutex& request_spec_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace http
