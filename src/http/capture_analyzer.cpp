#include "http/capture_analyzer.h"

#include "codec/gbk_walk.h"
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

// The last place where marker starts on a character boundary; npos when there is none.
size_t rfind_chars(std::string_view text, std::string_view marker) {
  size_t last = std::string_view::npos;
  if (marker.empty()) return last;
  for (size_t at = codec::find_chars(text, marker); at != std::string_view::npos;
       at = codec::find_chars(text, marker, at + codec::char_length(text, at))) {
    last = at;
  }
  return last;
}

// The text after the last marker (walked by character); empty when the marker is missing.
Text after_last(const Text& text, std::string_view marker) {
  const size_t at = rfind_chars(text, marker);
  return at == std::string_view::npos ? Text() : text.substr(at + marker.size());
}

bool holds(std::string_view text, std::string_view marker) {
  return codec::find_chars(text, marker) != std::string_view::npos;
}

// The address of a request line: between the method and the protocol version at its end.
Text request_target(const Text& line, const Text& method) {
  const size_t at = codec::find_chars(line, method);
  if (at == Text::npos) return {};
  const size_t start = at + method.size();
  const size_t version = rfind_chars(line, "HTTP/");
  if (version == Text::npos || version < start) return {};
  return trim_blanks(std::string_view(line).substr(start, version - start));
}

// The method of a request line: its first word. A line without a blank falls back to the text
// before the address ("http…" or "/").
Text request_method(const Text& line) {
  const size_t blank = line.find_first_of(" \t");
  if (blank != Text::npos) return line.substr(0, blank);
  Text method = trim_blanks(text_left_of(line, "http"));
  if (method.empty()) method = trim_blanks(text_left_of(line, "/"));
  return method;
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
  const Text method = request_method(lines[0]);
  Text url = request_target(lines[0], method);
  Text custom, cookie;
  bool host_seen = false, cookie_seen = false;
  const char* const scheme = holds(raw, "https://") ? "https://" : "http://";

  for (size_t i = 1; i < lines.size(); ++i) {
    const Text& line = lines[i];
    const size_t colon = codec::find_ascii(line, ':');
    // A line without a name (the empty line before the body among them) ends the headers.
    if (colon == 0 || colon == Text::npos) break;
    const std::string_view name(line.data(), colon);
    // The first Host line completes a path-only address; later ones are only passed on. An absolute
    // address keeps its own host, even when the path or query happens to hold the Host value.
    if (name == "Host" && !host_seen) {
      host_seen = true;
      if (url.empty() || url[0] == '/') url = scheme + trim_blanks(after_last(line, "Host:")) + url;
    }
    if (name == "Cookie") {
      // Captures that split the cookie over several lines keep every part.
      const Text part = after_last(line, "Cookie:");
      cookie = cookie_seen ? trim_blanks(cookie) + "; " + trim_blanks(part) : part;
      cookie_seen = true;
      continue;
    }
    static const char* const kFields[] = {"User-Agent:", "Referer:", "Content-Type:", "Accept:"};
    std::optional<Text>* targets[] = {&out.user_agent, &out.referer, &out.content_type, &out.accept};
    bool matched = false;
    for (int k = 0; k < 4 && !matched; ++k) {
      if (holds(line, kFields[k])) {
        *targets[k] = trim_blanks(after_last(line, kFields[k]));
        matched = true;
      }
    }
    if (!matched) custom += line + "\r\n";
  }

  out.url = url;
  out.method = method_index(method);
  out.custom_headers = custom;
  out.cookie = trim_blanks(cookie);
  if (method == "POST") {
    // The body is everything after the empty line that ends the head.
    const size_t head_end = codec::find_chars(raw, "\r\n\r\n");
    out.post_data = head_end == Text::npos ? Text() : tidy_header_block(raw.substr(head_end + 4));
  }
  return out;
}

}  // namespace http
