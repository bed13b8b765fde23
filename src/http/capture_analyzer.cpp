#include "http/capture_analyzer.h"

#include "codec/text_ops.h"
#include "http/request_assembly.h"

namespace http {

using codec::contains;
using codec::split;
using codec::text_left_of;
using codec::text_right_of;
using codec::trim_blanks;

namespace {

Text with_crlf(const Text& text) {
  Text out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The address of a request line: between the method and the protocol version at its end.
Text request_target(const Text& line, const Text& method) {
  const size_t at = line.find(method);
  if (at == Text::npos) return {};
  const size_t start = at + method.size();
  const size_t version = line.rfind("HTTP/");
  if (version == Text::npos || version < start) return {};
  return trim_blanks(std::string_view(line).substr(start, version - start));
}

}  // namespace

int method_index(const Text& name) {
  static const char* const kNames[] = {"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE", "CONNECT"};
  for (int i = 0; i < 8; ++i)
    if (name == kNames[i]) return i;
  return 0;
}

CaptureFields analyze_capture(const Text& input) {
  CaptureFields out;
  const Text raw = trim_blanks(with_crlf(input));
  const std::vector<Text> lines = split(raw, "\r\n");
  const Text& first = lines[0];
  Text method = trim_blanks(text_left_of(first, "http"));
  if (method.empty()) method = trim_blanks(text_left_of(first, "/"));
  Text url = request_target(first, method);
  Text custom, cookie;

  for (size_t i = 1; i < lines.size(); ++i) {
    const Text& line = lines[i];
    const Text name = text_left_of(line, ":");
    if (name == "Host") {
      const Text host = trim_blanks(text_right_of(line, "Host:"));
      if (!contains(url, host)) url = Text(contains(raw, "https://") ? "https://" : "http://") + host + url;
    }
    if (name.empty()) break;
    if (name == "Cookie") {
      cookie = text_right_of(line, "Cookie:");
      break;
    }
    static const char* const kFields[] = {"User-Agent:", "Referer:", "Content-Type:", "Accept:"};
    std::optional<Text>* targets[] = {&out.user_agent, &out.referer, &out.content_type, &out.accept};
    bool matched = false;
    for (int k = 0; k < 4 && !matched; ++k) {
      if (contains(line, kFields[k])) {
        *targets[k] = trim_blanks(text_right_of(line, kFields[k]));
        matched = true;
      }
    }
    if (!matched) custom += line + "\r\n";
  }

  out.url = url;
  out.method = method_index(method);
  out.custom_headers = custom;
  out.cookie = trim_blanks(cookie);
  if (method == "POST") out.post_data = tidy_header_block(text_right_of(raw, cookie + "\r\n\r\n"));
  return out;
}

}  // namespace http
