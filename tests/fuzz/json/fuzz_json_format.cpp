// The re-indenter over arbitrary bytes; formatting its own output again changes nothing when the
// input's strings are all closed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/gbk_walk.h"
#include "json/json_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text in(reinterpret_cast<const char*>(data), size);
  const std::optional<Text> once = json::JsonDocument::format(in);
  if (!once) return 0;  // nested deeper than the limit
  // Without quotes there are no strings, so blanks and line ends never survive a format. That
  // holds for program text, where every lead byte has its trail: a lone lead byte could pair with
  // a bracket once the blanks between them are gone.
  bool whole_characters = true;
  for (std::size_t i = 0; i < in.size() && whole_characters;) {
    const std::size_t len = codec::char_length(in, i);
    whole_characters = len > 1 || !codec::is_gbk_lead(static_cast<unsigned char>(in[i]));
    i += len;
  }
  if (whole_characters && in.find('"') == Text::npos) {
    const std::optional<Text> twice = json::JsonDocument::format(*once);
    if (twice != once) std::abort();
  }
  return 0;
}
