#pragma once
// Reading one UTF-8 character from any source of bytes: the converter reads them from memory, the
// hexadecimal lines of the conversion page read them from hex digits, and both must decode alike.
#include <cstddef>
#include <string_view>

namespace codec {

// Decodes the UTF-8 character at byte i (i < n) and moves i past it; byte_at(k) gives byte k (k < n).
// Well-formed sequences follow the Unicode standard's table 3-7; anything else yields one U+FFFD per
// maximal subpart.
template <class ByteAt>
inline char32_t next_utf8_of(const ByteAt& byte_at, size_t n, size_t& i) {
  constexpr char32_t kReplacement = 0xFFFD;
  const unsigned b = byte_at(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  unsigned need = 0, lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return kReplacement;
  }
  size_t k = i + 1;
  for (unsigned j = 0; j < need; ++j, ++k) {
    const unsigned l = j == 0 ? lo : 0x80, h = j == 0 ? hi : 0xBF;
    const unsigned c = k < n ? byte_at(k) : 0u;
    if (k >= n || c < l || c > h) {
      i = k;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i = k;
  return cp;
}

// Where a piece of UTF-8 of about `piece` bytes that starts at `at` may end so that converting each
// piece gives what converting the whole does: before an ASCII byte, which no sequence continues into
// and which nothing composes with, the last within `piece` bytes, else the first past them, else the end.
inline size_t ascii_piece_end(std::string_view text, size_t at, size_t piece) {
  if (text.size() - at <= piece) return text.size();
  for (size_t k = at + piece; k > at + 1; --k) {
    if (static_cast<unsigned char>(text[k - 1]) < 0x80) return k - 1;
  }
  for (size_t k = at + piece; k < text.size(); ++k) {
    if (static_cast<unsigned char>(text[k]) < 0x80) return k;
  }
  return text.size();
}

}  // namespace codec
