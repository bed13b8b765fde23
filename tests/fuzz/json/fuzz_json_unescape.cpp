// The unescaper over arbitrary bytes: never longer than its input, never a zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "json/json_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text in(reinterpret_cast<const char*>(data), size);
  const Text out = json::JsonDocument::unescape(in);
  if (out.size() > in.size()) std::abort();
  if (out.find('\0') != Text::npos && in.find('\0') == Text::npos) std::abort();
  return 0;
}
