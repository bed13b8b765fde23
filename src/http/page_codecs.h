#pragma once
// The few codecs the result page applies to a body.
#include "codec/types.h"

namespace http {

// UTF-8 text to GBK (characters GBK cannot hold become "?").
Text utf8_text_to_gbk(const Text& utf8_text);
// "\uXXXX" escapes decoded to GBK; everything else kept.
Text unescape_u(const Text& text);
// Base64 to bytes, trailing zero bytes kept; characters outside the alphabet skipped.
Bytes base64_bytes(const Text& text);

}  // namespace http
