// URL percent-coding: decoding any input, and decoding what encoding wrote, in GBK and in UTF-8 for
// any Unicode text.
#include <cstdlib>

#include "codec/codecs.h"
#include "codec/unicode_units.h"
#include "unicode_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text text(reinterpret_cast<const char*>(data), size);
  (void)codec::url_decode(text, false);
  (void)codec::url_decode(text, true);
  // Texts hold no zero byte; the round trip only holds for such texts.
  std::erase(text, '\0');
  for (bool keep : {true, false}) {
    if (codec::url_decode(codec::url_encode(text, keep, false), false) != text) std::abort();
  }
  std::u16string s = unicode_text(data, size);
  std::erase(s, u'\0');
  const Text t = codec::units::to_gbk(s);
  for (bool keep : {true, false}) {
    if (codec::url_decode(codec::url_encode(t, keep, true), true) != t) std::abort();
  }
  return 0;
}
