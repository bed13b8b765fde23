// Any response body under a gzip marker through the engines' decoder (the gzip service).
#include <cstddef>
#include <cstdint>

#include "http/gzip_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  http::gunzip(nullptr, Bytes(data, data + size));
  return 0;
}
