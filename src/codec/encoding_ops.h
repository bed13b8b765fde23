#pragma once
// The work of each button of the text-conversion page: the lines it writes into the output box.
// The page and `moheng-cli text` both call encoding_output, so the two cannot disagree.
#include <functional>
#include <string_view>
#include <vector>

#include "codec/types.h"

namespace codec {

enum class EncodingButton {
  UrlEncode,
  UrlDecode,
  UrlEncodeUtf8,
  UrlDecodeUtf8,
  Base64Encode,
  Base64Decode,
  Escape,
  Unescape,
  UnicodeEncode,
  UnicodeDecode,
  Utf8Encode,
  Utf8Decode,
  Digest,
};

struct EncodingButtonInfo {
  EncodingButton id;
  const char* object_name;  // UTF-8, the control's name on the page
  const char* caption;      // UTF-8
  const char* command;      // the moheng-cli text command
};

// The thirteen buttons in page order.
const std::vector<EncodingButtonInfo>& encoding_buttons();

// The output box's whole text after clicking the button with input T; each line ends in CR LF.
// fast is the state of the fast-mode check box (it changes the URL and Base64 buttons only).
// The box ends a decoded text at its first zero byte; whole_bytes keeps every decoded byte instead,
// for callers that hand the result on as bytes rather than show it.
Text encoding_output(EncodingButton button, const Text& input, bool fast, bool whole_bytes = false);
// The same text handed to sink a piece at a time, in order (labels, values, line ends, and the long
// hexadecimal lines in pieces), for callers that write it out and need not hold it whole. A piece
// never ends inside a character that the next piece continues.
void write_encoding_output(EncodingButton button, const Text& input, bool fast, bool whole_bytes,
                           const std::function<void(std::string_view)>& sink);

// The five digest lines for the input's bytes.
Text digest_lines(const Text& input);

}  // namespace codec
