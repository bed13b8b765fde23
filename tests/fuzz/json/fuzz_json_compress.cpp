// The compress button's minifier over arbitrary bytes: it either gives up with a reason or writes
// no more than it read (it only ever drops characters and adds none).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/json_compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const json::Compressed r = json::compress_json(in);
  if (!r && !r.text.empty()) std::abort();
  if (r && r.text.size() > in.size()) std::abort();
  return 0;
}
