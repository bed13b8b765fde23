#pragma once
// The charset a response body is in, found as a browser finds it: the Content-Type header, else a
// <meta> declaration near the top of the page, else a byte-order mark, else GBK.
#include <string_view>

#include "codec/types.h"

namespace http {

enum class CharsetSource { header, meta, bom, fallback, forced };

struct BodyCharset {
  Text name = "GBK";  // as declared ("utf-8", "big5", …), or "GBK"
  CharsetSource source = CharsetSource::fallback;
  bool known = true;  // false: the declared name is no charset we can read, GBK was used
};

// The charset parameter of the last Content-Type line of a header block; empty when none.
Text header_charset(const Text& header_block);
// A <meta charset> or http-equiv Content-Type declaration in the first 1,024 bytes; empty when none.
Text meta_charset(const Bytes& body);
// The charset the body declares (header, then <meta>, then byte-order mark); source fallback, GBK,
// when it declares none, and then the text is the body's bytes as they are.
BodyCharset declared_body_charset(const Bytes& body, const Text& header_block);
// The body's bytes up to its first zero byte: the text of a body in GBK, without a copy.
std::string_view body_bytes_as_text(const Bytes& body);
// Finds the charset and decodes the body with it into GBK text, up to its first zero character.
Text decode_body_text(const Bytes& body, const Text& header_block, BodyCharset* used = nullptr);
// The name of the charset the text was decoded with, in capitals ("UTF-8", "GBK").
Text charset_name(const BodyCharset& charset);
// The status-line words for a charset: "UTF-8（Content-Type）" (GBK).
Text charset_description(const BodyCharset& charset);

}  // namespace http
