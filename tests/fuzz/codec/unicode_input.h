#pragma once
// Any Unicode text from a fuzzer's bytes, for the round-trip properties of the text layer: every three
// bytes name one code point (ASCII, the basic plane, CJK or beyond the basic plane, as the first byte
// picks), normalised to NFC as program text always is before it is written. Surrogates and U+FFFD
// are left out: they stand for characters lost before the text arrived.
#include <unicode/unorm2.h>

#include <cstddef>
#include <cstdint>
#include <string>

inline std::u16string unicode_text(const uint8_t* data, size_t size) {
  std::u16string u;
  for (size_t i = 0; i + 3 <= size; i += 3) {
    const uint32_t a = data[i], b = data[i + 1], c = data[i + 2];
    char32_t cp;
    switch (a & 3) {
      case 0: cp = b & 0x7F; break;
      case 1: cp = b << 8 | c; break;
      case 2: cp = 0x4E00 + ((b << 8 | c) % 0x5200); break;
      default: cp = 0x10000 + ((((a >> 2) & 0xF) << 16 | b << 8 | c) % 0x100000); break;
    }
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFD) continue;
    if (cp >= 0x10000) {
      u.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      u.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      u.push_back(static_cast<char16_t>(cp));
    }
  }
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
  std::u16string out(u.size() * 3 + 1, u'\0');
  const int32_t n = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(u.data()), static_cast<int32_t>(u.size()),
                                     reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &err);
  if (U_FAILURE(err)) __builtin_trap();
  out.resize(static_cast<size_t>(n));
  return out;
}
