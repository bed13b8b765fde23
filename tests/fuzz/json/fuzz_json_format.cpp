// The re-indenter over arbitrary bytes; formatting its own output again changes nothing when the
// input's strings are all closed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "json/json_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text in(reinterpret_cast<const char*>(data), size);
  const Text once = json::JsonDocument::format(in);
  // Without quotes there are no strings, so blanks and line ends never survive a format.
  if (in.find('"') == Text::npos) {
    const Text twice = json::JsonDocument::format(once);
    if (twice != once) std::abort();
  }
  return 0;
}
