#pragma once
// Reads a raw HTTP request copied from a capture tool into the request page's fields.
#include <optional>

#include "codec/types.h"

namespace http {

// What the analyzer writes; a field left empty (nullopt) keeps the control's text.
struct CaptureFields {
  Text url;
  int method = 0;
  Text custom_headers;
  Text cookie;
  std::optional<Text> user_agent, referer, content_type, accept;
  std::optional<Text> post_data;  // only for POST (raw captures); any request with a body (other formats)
  // Written only by the formats that say them (a cURL command's -L, -k, -x, --http2, -F with a file).
  std::optional<bool> no_redirect, insecure, http2;
  std::optional<Text> proxy_text, upload_path;
};

// Method names to the page's index; anything else is 0.
int method_index(const Text& name);
// Lone LF line ends (as the clipboard carries them here) count as CR LF.
CaptureFields analyze_capture(const Text& raw);

}  // namespace http
