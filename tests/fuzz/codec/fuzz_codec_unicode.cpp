// GBK, UTF-8 and UTF-16 conversions on any bytes, with the invariants their callers rely on; and
// for any Unicode text, decoding what was encoded gives the text back, on every path.
#include <cstdlib>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/unicode_units.h"
#include "unicode_input.h"

namespace {

bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Any Unicode text: decoding what was encoded gives it back, on every path, and walked by character
// the encoded text has one character per code point and an ASCII byte only where the text has one.
void round_trips(const uint8_t* data, size_t size) {
  namespace cu = codec::units;
  const std::u16string s = unicode_text(data, size);
  const Text encoded = cu::to_gbk(s);
  if (cu::from_gbk(encoded) != s) std::abort();
  // The window's conversion writes into a string sized by bytes; any bytes, not only encoded text.
  for (const std::string_view bytes : {std::string_view(encoded), std::string_view(reinterpret_cast<const char*>(data), size)}) {
    std::u16string into(bytes.size(), u'\0');
    into.resize(cu::from_gbk_into(bytes, into.data()));
    if (into != cu::from_gbk(bytes)) std::abort();
  }
  const std::string utf8 = cu::to_utf8(s);
  if (cu::gbk_to_utf8(encoded) != utf8 || cu::utf8_to_gbk(utf8) != encoded) std::abort();
  if (!cu::is_valid_utf8(utf8)) std::abort();
  size_t chars = 0, ascii = 0, code_points = 0, ascii_points = 0;
  for (size_t i = 0; i < encoded.size(); i += codec::char_length(encoded, i)) {
    ++chars;
    if (codec::char_length(encoded, i) == 1 && static_cast<unsigned char>(encoded[i]) < 0x80) ++ascii;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    ++code_points;
    if (s[i] < 0x80) ++ascii_points;
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF) ++i;
  }
  if (chars != code_points || ascii != ascii_points) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text text(reinterpret_cast<const char*>(data), size);
  const Bytes bytes(data, data + size);

  const Bytes units = codec::gbk_to_utf16(text, false);
  if (units.size() % 2 != 0) std::abort();
  (void)codec::utf16_to_gbk(bytes);
  const Bytes utf8 = codec::utf16_to_utf8(bytes);
  (void)codec::utf8_to_utf16(bytes);
  (void)codec::utf8_bytes_to_gbk(bytes);
  (void)codec::gbk_to_utf8_bytes(text);
  const Text gbk_from_utf8 = codec::utf8_to_gbk(text);
  if (gbk_from_utf8.find('\0') != Text::npos) std::abort();

  std::erase(text, '\0');
  const Text as_utf8 = codec::gbk_to_utf8(text);
  if (!valid_utf8(as_utf8)) std::abort();
  // Any GBK text survives the trip through UTF-8 once it has been through it one time.
  const Text once = codec::utf8_to_gbk(as_utf8);
  if (codec::utf8_to_gbk(codec::gbk_to_utf8(once)) != once) std::abort();

  round_trips(data, size);
  return 0;
}
