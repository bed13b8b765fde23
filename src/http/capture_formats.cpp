#include "http/capture_formats.h"

#include <optional>
#include <string>
#include <utility>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "http/js_literal.h"
#include "http/shell_words.h"

namespace http {

using codec::ascii_lower;
using codec::split;
using codec::trim_blanks;

namespace {

// A request read from any of the structured formats, before it is spread over the page's fields.
struct Draft {
  Text method = "GET";
  Text url;
  std::vector<std::pair<Text, Text>> headers;
  std::optional<Text> body;
};

// The engines undo gzip only, so a capture that accepted any compression asks for gzip alone.
const char kAcceptGzip[] = "Accept-Encoding: gzip";

void fill_fields(const Draft& d, CaptureReading& out) {
  CaptureFields& f = out.fields;
  f.url = d.url;
  // Methods are case-sensitive in HTTP, but every copy writes the standard ones in capitals.
  Text upper = d.method;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  f.method = method_index(upper);
  if (f.method == 0 && upper != "GET") out.skipped.push_back(codec::gbk("请求方式 ") + d.method);
  Text custom, cookie;
  bool gzip_asked = false;
  for (const auto& [name, raw_value] : d.headers) {
    const Text lower = ascii_lower(name);
    const Text value = trim_blanks(raw_value);
    // Pseudo-headers are read elsewhere; Host and Content-Length are the engine's to write.
    if (lower.empty() || lower[0] == ':' || lower == "host" || lower == "content-length") continue;
    if (lower == "cookie") {
      if (!value.empty()) cookie += (cookie.empty() ? Text() : Text("; ")) + value;
    } else if (lower == "user-agent") {
      f.user_agent = value;
    } else if (lower == "referer") {
      f.referer = value;
    } else if (lower == "content-type") {
      f.content_type = value;
    } else if (lower == "accept") {
      f.accept = value;
    } else if (lower == "accept-encoding") {
      if (!gzip_asked) custom += Text(kAcceptGzip) + "\r\n";
      gzip_asked = true;
    } else {
      custom += canonical_header_name(name) + ": " + value + "\r\n";
    }
  }
  f.custom_headers = custom;
  f.cookie = cookie;
  if (d.body) f.post_data = *d.body;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Where the file name starts in a path: after its last '/' or '\\' standing as a character.
size_t after_last_separator(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); i += codec::char_length(path, i))
    if (path[i] == '/' || path[i] == '\\') start = i + 1;
  return start;
}

// Percent-encoding as curl's --data-urlencode does it: everything but letters, digits and -._~.
Text percent_encode(const Text& text) {
  static const char kHex[] = "0123456789ABCDEF";
  Text out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// "Name: value" split at its first colon; false without one.
bool split_header(const Text& line, Text& name, Text& value) {
  const size_t colon = codec::find_ascii(line, ':');
  if (colon == Text::npos || colon == 0) return false;
  name = trim_blanks(std::string_view(line).substr(0, colon));
  value = trim_blanks(std::string_view(line).substr(colon + 1));
  return !name.empty();
}

// curl's options that take a value, short and long; those this reader uses and those it skips.
bool takes_value(const Text& option) {
  static const char* const kOptions[] = {
      "-X", "--request", "-H", "--header", "-b", "--cookie", "-d", "--data", "--data-raw", "--data-binary",
      "--data-ascii", "--data-urlencode", "-A", "--user-agent", "-e", "--referer", "-x", "--proxy", "-U",
      "--proxy-user", "-u", "--user", "-F", "--form", "--form-string", "--url", "-o", "--output", "-w",
      "--write-out", "-m", "--max-time", "--connect-timeout", "--retry", "--retry-delay", "--retry-max-time", "-c",
      "--cookie-jar", "-D", "--dump-header", "--resolve", "--connect-to", "--cacert", "--capath", "--cert", "-E",
      "--key", "--cert-type", "--key-type", "--pass", "-r", "--range", "-T", "--upload-file", "--limit-rate", "-K",
      "--config", "--interface", "--max-redirs", "-y", "--speed-time", "-Y", "--speed-limit", "-z", "--time-cond",
      "-C", "--continue-at", "--proxy-header", "--ciphers", "--tls-max", "--max-filesize", "-t", "--telnet-option",
      "-Q", "--quote", "-P", "--ftp-port", "--oauth2-bearer", "--aws-sigv4", "--unix-socket", "--dns-servers",
      "--local-port", "--noproxy", "--preproxy", "--json", "--variable", "--expand-url", "--trace",
      "--trace-ascii", "--stderr", "--output-dir", "--happy-eyeballs-timeout-ms", "--keepalive-time"};
  for (const char* o : kOptions)
    if (option == o) return true;
  return false;
}

const char kBoundary[] = "----MohengFormBoundary7MA4YWxkTrZu0gW";

}  // namespace

Text canonical_header_name(const Text& name) {
  Text out = name;
  bool start = true;
  for (size_t i = 0; i < out.size();) {
    const size_t n = codec::char_length(out, i);
    char& c = out[i];
    if (n == 1 && start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (n == 1 && !start && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    start = n == 1 && c == '-';
    i += n;
  }
  return out;
}

bool read_curl(const Text& text, bool cmd, CaptureReading& out) {
  std::vector<Text> w;
  if (!(cmd ? cmd_words(text, w) : bash_words(text, w))) {
    out.problem = codec::gbk("cURL 命令的引号没有闭合");
    return false;
  }
  if (w.empty() || (w[0] != "curl" && w[0] != "curl.exe")) return false;
  Draft d;
  std::vector<Text> data;
  std::optional<Text> explicit_method;
  bool get = false, head = false;
  Text multipart;
  bool has_form = false, file_used = false;
  Text proxy, proxy_credentials;
  CaptureFields& f = out.fields;
  f.no_redirect = true;  // curl follows redirects only with -L

  auto use = [&](const Text& option, const Text& value) -> bool {
    if (option == "-X" || option == "--request") {
      explicit_method = value;
    } else if (option == "-H" || option == "--header") {
      Text name, v;
      if (split_header(value, name, v)) d.headers.emplace_back(name, v);
      else out.skipped.push_back(option + " " + value);
    } else if (option == "-b" || option == "--cookie") {
      // Without "=" the value names a cookie file, which is the user's, not the capture's.
      if (codec::find_ascii(value, '=') == Text::npos) return false;
      d.headers.emplace_back("Cookie", value);
    } else if (option == "-d" || option == "--data" || option == "--data-ascii" || option == "--data-binary" ||
               option == "--data-raw") {
      if (option != "--data-raw" && starts_with(value, "@")) {
        if (file_used) return false;
        file_used = true;
        f.upload_path = value.substr(1);
        data.push_back("{zijieji}");
      } else {
        data.push_back(value);
      }
    } else if (option == "--data-urlencode") {
      const size_t eq = codec::find_ascii(value, '=');
      const size_t at = codec::find_ascii(value, '@');
      if (at != Text::npos && (eq == Text::npos || at < eq)) return false;
      if (eq == Text::npos) data.push_back(percent_encode(value));
      else if (eq == 0) data.push_back(percent_encode(value.substr(1)));
      else data.push_back(value.substr(0, eq + 1) + percent_encode(value.substr(eq + 1)));
    } else if (option == "-A" || option == "--user-agent") {
      d.headers.emplace_back("User-Agent", value);
    } else if (option == "-e" || option == "--referer") {
      d.headers.emplace_back("Referer", value);
    } else if (option == "-x" || option == "--proxy") {
      proxy = value;
    } else if (option == "-U" || option == "--proxy-user") {
      proxy_credentials = value;
    } else if (option == "-u" || option == "--user") {
      d.headers.emplace_back("Authorization", "Basic " + codec::base64_encode(Bytes(value.begin(), value.end())));
    } else if (option == "-F" || option == "--form" || option == "--form-string") {
      const size_t eq = codec::find_ascii(value, '=');
      if (eq == Text::npos || eq == 0) return false;
      const Text name = value.substr(0, eq);
      Text content = value.substr(eq + 1);
      Text part = "--" + Text(kBoundary) + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
      if (option != "--form-string" && starts_with(content, "<")) return false;
      if (option != "--form-string" && starts_with(content, "@")) {
        if (file_used) return false;
        file_used = true;
        // "@path;type=image/png;filename=x.png": the path, then its attributes.
        std::vector<Text> bits = split(content.substr(1), ";");
        const Text path = bits[0];
        Text type = "application/octet-stream", filename = path.substr(after_last_separator(path));
        for (size_t k = 1; k < bits.size(); ++k) {
          if (starts_with(bits[k], "type=")) type = bits[k].substr(5);
          else if (starts_with(bits[k], "filename=")) filename = bits[k].substr(9);
        }
        f.upload_path = path;
        part += "; filename=\"" + filename + "\"\r\nContent-Type: " + type + "\r\n\r\n{zijieji}\r\n";
      } else {
        if (option != "--form-string") content = split(content, ";")[0];
        part += "\r\n\r\n" + content + "\r\n";
      }
      multipart += part;
      has_form = true;
    } else if (option == "--url") {
      if (d.url.empty()) d.url = value;
      else return false;
    } else {
      return false;
    }
    return true;
  };
  auto flag = [&](const Text& option) -> bool {
    if (option == "--compressed") d.headers.emplace_back("Accept-Encoding", "gzip");
    else if (option == "-k" || option == "--insecure") f.insecure = true;
    else if (option == "-L" || option == "--location") f.no_redirect = false;
    else if (option == "-G" || option == "--get") get = true;
    else if (option == "-I" || option == "--head") head = true;
    else if (option == "--http2" || option == "--http2-prior-knowledge") f.http2 = true;
    else if (option == "--http1.1") f.http2 = false;
    else return false;
    return true;
  };

  for (size_t i = 1; i < w.size(); ++i) {
    const Text& word = w[i];
    if (starts_with(word, "--") && word.size() > 2) {
      if (takes_value(word)) {
        if (i + 1 >= w.size()) {
          out.skipped.push_back(word);
          break;
        }
        const Text value = w[++i];
        if (!use(word, value)) out.skipped.push_back(word + " " + value);
      } else if (!flag(word)) {
        out.skipped.push_back(word);
      }
    } else if (word.size() > 1 && word[0] == '-') {
      // A cluster of short options: "-sSL", or one that carries its value: "-XPOST".
      for (size_t k = 1; k < word.size(); k += codec::char_length(word, k)) {
        const Text option = "-" + word.substr(k, codec::char_length(word, k));
        if (takes_value(option)) {
          Text value;
          if (k + 1 < word.size()) value = word.substr(k + 1);
          else if (i + 1 < w.size()) value = w[++i];
          else {
            out.skipped.push_back(option);
            break;
          }
          if (!use(option, value)) out.skipped.push_back(option + " " + value);
          break;
        }
        if (!flag(option)) out.skipped.push_back(option);
      }
    } else if (d.url.empty()) {
      d.url = word;
    } else {
      out.skipped.push_back(word);
    }
  }
  if (d.url.empty()) {
    out.problem = codec::gbk("cURL 命令中没有网址");
    return false;
  }

  Text body;
  for (size_t k = 0; k < data.size(); ++k) body += (k ? "&" : "") + data[k];
  if (has_form) {
    d.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + Text(kBoundary));
    body = multipart + "--" + kBoundary + "--\r\n";
  }
  if (get && !data.empty()) {
    d.url += (codec::find_ascii(d.url, '?') == Text::npos ? "?" : "&") + body;
  } else if (!data.empty() || has_form) {
    d.body = body;
  }
  if (explicit_method) d.method = *explicit_method;
  else if (head) d.method = "HEAD";
  else if (d.body) d.method = "POST";

  if (!proxy.empty()) {
    // "scheme://user:password@host:port" or "host:port"; the page writes "host:port[user:password]".
    Text address = proxy;
    const size_t scheme = address.find("://");
    if (scheme != Text::npos) address = address.substr(scheme + 3);
    if (!address.empty() && address.back() == '/') address.pop_back();
    const size_t at = codec::find_last_ascii(address, '@');
    if (at != Text::npos) {
      if (proxy_credentials.empty()) proxy_credentials = address.substr(0, at);
      address = address.substr(at + 1);
    }
    f.proxy_text = proxy_credentials.empty() ? address : address + "[" + proxy_credentials + "]";
  }
  fill_fields(d, out);
  return true;
}

bool read_fetch(const Text& text, CaptureReading& out) {
  std::string_view s(text);
  size_t pos = 0;
  skip_js_space(s, pos);
  if (starts_with(s.substr(pos), "await")) pos += 5;
  skip_js_space(s, pos);
  if (!starts_with(s.substr(pos), "fetch")) return false;
  pos += 5;
  skip_js_space(s, pos);
  if (pos >= s.size() || s[pos] != '(') return false;
  ++pos;
  JsValue address, init;
  if (!read_js_value(s, pos, address) || address.kind != JsValue::Kind::string) {
    out.problem = codec::gbk("fetch 调用的网址不是字符串");
    return false;
  }
  skip_js_space(s, pos);
  if (pos < s.size() && s[pos] == ',') {
    ++pos;
    if (!read_js_value(s, pos, init) || init.kind != JsValue::Kind::object) {
      out.problem = codec::gbk("fetch 调用的第二个参数不是对象");
      return false;
    }
  }
  Draft d;
  d.url = address.text;
  d.method = init.string_of("method", "GET");
  if (const JsValue* h = init.get("headers")) {
    if (h->kind == JsValue::Kind::object) {
      for (size_t i = 0; i < h->keys.size(); ++i)
        if (h->items[i].kind == JsValue::Kind::string) d.headers.emplace_back(h->keys[i], h->items[i].text);
    } else if (h->kind == JsValue::Kind::array) {
      for (const JsValue& pair : h->items)
        if (pair.items.size() == 2 && pair.items[1].kind == JsValue::Kind::string)
          d.headers.emplace_back(pair.items[0].text, pair.items[1].text);
    }
  }
  const Text referrer = init.string_of("referrer");
  if (!referrer.empty() && referrer != "about:client") d.headers.emplace_back("Referer", referrer);
  if (const JsValue* b = init.get("body")) {
    if (b->kind == JsValue::Kind::string) d.body = b->text;
    else if (b->kind != JsValue::Kind::null) out.skipped.push_back("body");
  }
  const Text redirect = init.string_of("redirect", "follow");
  out.fields.no_redirect = redirect != "follow";
  fill_fields(d, out);
  return true;
}

bool read_har(const Text& text, size_t entry, CaptureReading& out) {
  std::string_view s(text);
  size_t pos = 0;
  JsValue root;
  const JsValue* log = nullptr;
  const JsValue* entries = nullptr;
  if (read_js_value(s, pos, root)) log = root.get("log");
  if (log) entries = log->get("entries");
  if (!entries || entries->kind != JsValue::Kind::array) {
    out.problem = codec::gbk("不是有效的 HAR 数据（缺少 log.entries）");
    return false;
  }
  for (const JsValue& e : entries->items) {
    const JsValue* r = e.get("request");
    out.entries.push_back(r ? r->string_of("method") + " " + r->string_of("url") : Text("?"));
  }
  if (entries->items.empty()) {
    out.problem = codec::gbk("HAR 数据中没有请求");
    return false;
  }
  if (entry >= entries->items.size()) {
    out.problem = codec::gbk("HAR 数据中没有第 ") + std::to_string(entry + 1) + codec::gbk(" 条请求");
    return false;
  }
  const JsValue* r = entries->items[entry].get("request");
  if (!r) {
    out.problem = codec::gbk("HAR 条目中没有 request");
    return false;
  }
  out.entry = entry;
  Draft d;
  d.method = r->string_of("method", "GET");
  d.url = r->string_of("url");
  bool cookie_header = false;
  if (const JsValue* h = r->get("headers"); h && h->kind == JsValue::Kind::array) {
    for (const JsValue& line : h->items) {
      const Text name = line.string_of("name");
      cookie_header = cookie_header || ascii_lower(name) == "cookie";
      d.headers.emplace_back(name, line.string_of("value"));
    }
  }
  if (const JsValue* c = r->get("cookies"); !cookie_header && c && c->kind == JsValue::Kind::array) {
    Text jar;
    for (const JsValue& cookie : c->items)
      jar += (jar.empty() ? "" : "; ") + cookie.string_of("name") + "=" + cookie.string_of("value");
    if (!jar.empty()) d.headers.emplace_back("Cookie", jar);
  }
  if (const JsValue* p = r->get("postData"); p && p->kind == JsValue::Kind::object) {
    if (const JsValue* t = p->get("text"); t && t->kind == JsValue::Kind::string) {
      d.body = t->text;
    } else if (const JsValue* params = p->get("params"); params && params->kind == JsValue::Kind::array) {
      Text body;
      for (const JsValue& param : params->items)
        body += (body.empty() ? "" : "&") + param.string_of("name") + "=" + param.string_of("value");
      d.body = body;
    }
    const Text mime = p->string_of("mimeType");
    bool typed = false;
    for (const auto& h : d.headers) typed = typed || ascii_lower(h.first) == "content-type";
    if (!typed && !mime.empty()) d.headers.emplace_back("Content-Type", mime);
  }
  fill_fields(d, out);
  return true;
}

bool read_http2_capture(const Text& input, CaptureReading& out) {
  Text text;
  for (char c : input)
    if (c != '\r') text += c;
  const std::vector<Text> lines = split(text, "\n");
  size_t i = 0;
  while (i < lines.size() && trim_blanks(lines[i]).empty()) ++i;
  // Copied from a table the names and values stand on lines of their own (":method:" then "GET").
  const Text first = trim_blanks(lines.size() > i ? lines[i] : Text());
  const bool paired = first.size() > 1 && first.back() == ':' && codec::find_ascii(first.substr(1), ':') == first.size() - 2;
  Draft d;
  Text authority, scheme = "https", path;
  bool method_seen = false;
  for (; i < lines.size(); ++i) {
    const Text line = trim_blanks(lines[i]);
    if (line.empty()) break;
    Text name, value;
    const size_t from = line[0] == ':' ? 1 : 0;
    const size_t colon = codec::find_ascii(line, ':', from);
    if (colon == Text::npos || colon == 0) return false;
    name = line.substr(0, colon);
    value = trim_blanks(std::string_view(line).substr(colon + 1));
    if (paired && value.empty() && i + 1 < lines.size()) value = trim_blanks(lines[++i]);
    const Text lower = ascii_lower(name);
    if (lower == ":method") d.method = value, method_seen = true;
    else if (lower == ":authority") authority = value;
    else if (lower == ":scheme") scheme = value;
    else if (lower == ":path") path = value;
    else if (lower == "host" && authority.empty()) authority = value;
    else d.headers.emplace_back(name, value);
  }
  if (!method_seen || authority.empty()) {
    out.problem = codec::gbk("HTTP/2 抓包缺少 :method 或 :authority");
    return false;
  }
  d.url = scheme + "://" + authority + path;
  Text body;
  for (++i; i < lines.size(); ++i) body += (body.empty() ? "" : "\r\n") + lines[i];
  body = trim_blanks(body);
  if (!body.empty()) d.body = body;
  fill_fields(d, out);
  return true;
}

Text capture_format_name(CaptureFormat format) {
  switch (format) {
    case CaptureFormat::raw: return "HTTP/1.x";
    case CaptureFormat::http2: return codec::gbk("HTTP/2 抓包");
    case CaptureFormat::curl_bash: return "cURL (bash)";
    case CaptureFormat::curl_cmd: return "cURL (cmd)";
    case CaptureFormat::fetch: return "fetch";
    case CaptureFormat::har: return "HAR";
    case CaptureFormat::unknown: break;
  }
  return codec::gbk("未知格式");
}

Text unknown_capture_message() {
  return codec::gbk(
      "无法识别的抓包数据。支持的格式：HTTP/1.x 原始请求、HTTP/2 抓包（:method、:authority 等伪头）、"
      "cURL 命令（bash 或 Windows cmd）、fetch 调用（浏览器或 Node.js）、HAR 文件或文本");
}

Text capture_status(const CaptureReading& r) {
  if (r.format == CaptureFormat::unknown) return r.problem.empty() ? unknown_capture_message() : r.problem;
  Text text = codec::gbk("已识别 ") + capture_format_name(r.format);
  if (r.format == CaptureFormat::har) {
    text += codec::gbk("，第 ") + std::to_string(r.entry + 1) + " / " + std::to_string(r.entries.size()) +
            codec::gbk(" 条请求");
  }
  if (!r.skipped.empty()) {
    text += codec::gbk("；已跳过：");
    for (size_t k = 0; k < r.skipped.size(); ++k) text += (k ? " " : "") + r.skipped[k];
  }
  return text;
}

CaptureReading read_capture(const Text& input, size_t entry) {
  CaptureReading out;
  std::string_view s(input);
  size_t pos = 0;
  skip_js_space(s, pos);
  const std::string_view t = s.substr(pos);
  const size_t line_end = t.find('\n');
  const Text first_line = trim_blanks(t.substr(0, line_end));
  bool ok = false;
  if (starts_with(t, "curl ") || starts_with(t, "curl.exe ") || starts_with(t, "curl\t")) {
    // cmd copies escape with carets: "^\"" around every value, " ^" at the end of each line.
    const bool cmd = codec::find_chars(t, "^\"") != std::string_view::npos ||
                     codec::find_chars(t, " ^\n") != std::string_view::npos ||
                     codec::find_chars(t, " ^\r\n") != std::string_view::npos;
    out.format = cmd ? CaptureFormat::curl_cmd : CaptureFormat::curl_bash;
    ok = read_curl(Text(t), cmd, out);
  } else if (starts_with(t, "fetch") || starts_with(t, "await")) {
    out.format = CaptureFormat::fetch;
    ok = read_fetch(Text(t), out);
  } else if (starts_with(t, "{")) {
    out.format = CaptureFormat::har;
    ok = read_har(Text(t), entry, out);
  } else if (starts_with(t, ":")) {
    out.format = CaptureFormat::http2;
    ok = read_http2_capture(Text(t), out);
  } else {
    // A request line: a method of capital letters, a blank, then the address.
    size_t k = 0;
    while (k < first_line.size() && first_line[k] >= 'A' && first_line[k] <= 'Z') ++k;
    if (k > 0 && k <= 20 && k < first_line.size() && (first_line[k] == ' ' || first_line[k] == '\t') &&
        !trim_blanks(std::string_view(first_line).substr(k)).empty()) {
      out.format = CaptureFormat::raw;
      out.fields = analyze_capture(input);
      ok = true;
    }
  }
  if (!ok) {
    const Text problem = out.problem;
    std::vector<Text> entries = std::move(out.entries);
    out = CaptureReading{};
    out.entries = std::move(entries);
    out.problem = problem.empty() ? unknown_capture_message() : problem;
  }
  return out;
}

}  // namespace http
