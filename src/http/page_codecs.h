#pragma once
// The few codecs the result page applies to a body, from the text-encoding toolkit.
#include "codec/types.h"

namespace http {

// UTF-8 text to GBK (characters GBK cannot hold become "?").
Text utf8_text_to_gbk(const Text& utf8_text);
// The "USC2" decoding of the page: "\u" (and "%u") escapes decoded to GBK.
Text unescape_u(const Text& text);
// Base64 to bytes, trailing zero bytes kept.
Bytes base64_bytes(const Text& text);

}  // namespace http
