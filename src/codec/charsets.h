#pragma once
// Text in the charsets web pages declare, brought to the program's GBK text.
#include <optional>
#include <string_view>

#include "codec/types.h"

namespace codec {

// Bytes in the named charset (a Content-Type or <meta> name such as "utf-8", "big5", "shift_jis",
// "iso-8859-1") as GBK text; the GBK family (gbk, gb2312, gb18030, cp936) passes through as it is.
// A byte-order mark of the charset is dropped. nullopt when the name is no charset ICU knows.
std::optional<Text> charset_to_gbk(const Bytes& bytes, std::string_view charset);

// The charset a byte-order mark at the start of bytes names ("UTF-8", "UTF-16LE", "UTF-16BE"); empty without one.
Text charset_of_bom(const Bytes& bytes);

}  // namespace codec
