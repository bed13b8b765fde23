// Any text as an HTTP/2 capture, and through the format detection of the analyzer button.
#include <cstddef>
#include <cstdint>

#include "http/capture_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text(reinterpret_cast<const char*>(data), size);
  http::CaptureReading reading;
  http::read_http2_capture(text, reading);
  http::read_capture(text);
  return 0;
}
