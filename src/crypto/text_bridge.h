#pragma once
// The few text conversions the cipher service needs, in the form the script host used: GBK text to
// the UTF-16 units a script sees, to UTF-8 bytes, and strict UTF-8 back to GBK.
#include <string>

#include "codec/types.h"

namespace crypto {

// UTF-16 code units of a GBK text (ASCII texts take a fast path).
std::u16string text_units(const Text& gbk);
// UTF-8 bytes of a GBK text.
Bytes text_utf8(const Text& gbk);
// True when the bytes are well-formed UTF-8 as the script's decodeURIComponent demands (no overlong
// forms, no surrogates, nothing above U+10FFFF).
bool strict_utf8(const unsigned char* p, std::size_t n);
// GBK text of UTF-8 bytes, cut at the first zero byte.
Text utf8_to_text(const unsigned char* p, std::size_t n);
// Standard Base64 with "=" padding, no line breaks.
Text base64_standard(const unsigned char* p, std::size_t n);

}  // namespace crypto
