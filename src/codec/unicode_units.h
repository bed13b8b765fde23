#pragma once
// The conversions under every codec, in UTF-16 units: GBK through ICU's code page 936 table,
// UTF-8 by hand (it is the hot path and needs no table).
#include <string>
#include <string_view>

#include "codec/types.h"

namespace codec::units {

// GBK bytes to UTF-16 units; bytes that are not GBK become U+FFFD.
std::u16string from_gbk(std::string_view gbk);
// Units to GBK after precomposing them (NFC); characters GBK cannot hold become "?".
Text to_gbk(std::u16string_view units);
// UTF-8 bytes to units; each maximal invalid subsequence becomes U+FFFD.
std::u16string from_utf8(std::string_view utf8);
// Units to UTF-8; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view units);

}  // namespace codec::units
