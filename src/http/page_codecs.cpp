#include "http/page_codecs.h"

#include "codec/codecs.h"
#include "codec/escape_codecs.h"

namespace http {

Text utf8_text_to_gbk(const Text& utf8_text) { return codec::utf8_to_gbk(utf8_text); }

Text unescape_u(const Text& text) { return codec::js_unescape(text); }

Bytes base64_bytes(const Text& text) { return codec::base64_decode(text, false); }

}  // namespace http
