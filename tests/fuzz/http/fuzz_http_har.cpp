// Any text as a HAR file and as a fetch call (both go through the same literal reader).
#include <cstddef>
#include <cstdint>

#include "http/capture_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text(reinterpret_cast<const char*>(data), size);
  http::CaptureReading har, fetch;
  http::read_har(text, size % 3, har);
  http::read_fetch("fetch(" + text, fetch);
  return 0;
}
