// Any clipboard text through the capture analyzer.
#include <cstddef>
#include <cstdint>

#include "http/capture_analyzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  http::analyze_capture(Text(reinterpret_cast<const char*>(data), size));
  return 0;
}
