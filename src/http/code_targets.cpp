#include "http/code_targets.h"

#include <string>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "http/request_codegen.h"
#include "http/test_run.h"

namespace http {

using codec::ascii_lower;
using codec::replace_all;
using codec::trim_blanks;

namespace {

const char kHex[] = "0123456789abcdef";

struct Header {
  Text name, value;
};

std::vector<Header> headers_of(const WireRequest& w) {
  std::vector<Header> out;
  for (const Text& line : w.header_lines) {
    const size_t colon = line.find(':');
    if (colon == Text::npos || colon == 0) continue;
    out.push_back({line.substr(0, colon), trim_blanks(std::string_view(line).substr(colon + 1))});
  }
  return out;
}

bool is_printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// True when every byte is printable ASCII or one of the allowed controls.
bool plain_ascii(std::string_view text, bool allow_breaks) {
  for (unsigned char c : text)
    if (!is_printable(c) && !(allow_breaks && (c == '\r' || c == '\n' || c == '\t'))) return false;
  return true;
}

std::string_view view(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// A literal in a C-like language: quote, \\, \", \n \r \t, other bytes as \xHH (a byte each in Go
// and Python bytes, a code unit in JavaScript, Python str and C# strings - which carry bytes as
// Latin-1 there).
Text c_like_literal(std::string_view text, char quote, bool braces_after_hex = false) {
  Text out(1, quote);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == static_cast<unsigned char>(quote) || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (!is_printable(c)) {
      if (braces_after_hex) {
        // C# reads up to four hex digits after \x: \u00HH is always exactly one character.
        out += "\\u00";
      } else {
        out += "\\x";
      }
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += quote;
  return out;
}

Text python_str(std::string_view t) { return c_like_literal(t, '\''); }
Text js_str(std::string_view t) { return c_like_literal(t, '\''); }
Text go_str(std::string_view t) { return c_like_literal(t, '"'); }
Text cs_str(std::string_view t) { return c_like_literal(t, '"', true); }

// Proxy address for a URL: "http://user:password@host:port" with the credentials escaped.
Text proxy_url(const WireRequest& w) {
  Text address = w.proxy;
  if (address.find("://") != Text::npos) address = address.substr(address.find("://") + 3);
  Text credentials;
  if (!w.proxy_user.empty()) {
    credentials = codec::url_encode(w.proxy_user, true, false) + ":" + codec::url_encode(w.proxy_password, true, false) + "@";
  }
  return "http://" + credentials + address;
}

bool is_content_header(const Text& name) {
  static const char* const kNames[] = {"content-type", "content-language", "content-encoding", "content-disposition",
                                       "content-md5", "content-range", "content-location", "expires", "last-modified",
                                       "allow", "content-length"};
  const Text lower = ascii_lower(name);
  for (const char* n : kNames)
    if (lower == n) return true;
  return false;
}

// ---- curl -------------------------------------------------------------------------------------

Text curl_code(const WireRequest& w, bool cmd) {
  const auto quote = [cmd](std::string_view t) { return cmd ? cmd_quote(t) : bash_quote(t); };
  const Text next = cmd ? " ^\r\n  " : " \\\r\n  ";
  Text prelude;
  Text code = "curl " + quote(w.url);
  if (w.method == "HEAD") code += next + "-I";
  else if (!(w.method == "GET" && !w.has_body) && !(w.method == "POST" && w.has_body)) code += next + "-X " + quote(w.method);
  for (const Header& h : headers_of(w)) {
    // curl's form for a header sent with an empty value is "Name;".
    code += next + "-H " + quote(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
  }
  // curl waits for a 100 answer before a large body unless told not to; the page never does.
  if (w.has_body && w.body.size() > 1024) code += next + "-H " + quote("Expect:");
  if (w.has_body) {
    const std::string_view body = view(w.body);
    // cmd cannot carry a CR or other control bytes on its command line: such a body travels in a file.
    const bool inline_ok = !cmd || cmd_line_can_carry(body);
    const bool has_zero = body.find('\0') != std::string_view::npos;
    if (!cmd && has_zero) {
      // No shell word can hold a zero byte: printf writes the body into a pipe curl reads.
      Text format;
      for (unsigned char c : body) {
        if (c == '\\') format += "\\\\";
        else if (c == '%') format += "%%";
        else if (c == '\'') format += "'\\''";
        else if (!is_printable(c)) {
          format += '\\';
          format += static_cast<char>('0' + (c >> 6));
          format += static_cast<char>('0' + ((c >> 3) & 7));
          format += static_cast<char>('0' + (c & 7));
        } else {
          format += static_cast<char>(c);
        }
      }
      code += next + "--data-binary @<(printf '" + format + "')";
    } else if (inline_ok) {
      code += next + "--data-binary " + quote(body);
    } else {
      const Text b64 = codec::base64_encode(w.body);
      prelude = "> \"%TEMP%\\moheng_body.b64\" (\r\n";
      for (size_t k = 0; k < b64.size(); k += 76) prelude += "echo " + b64.substr(k, 76) + "\r\n";
      prelude += ")\r\ncertutil -f -decode \"%TEMP%\\moheng_body.b64\" \"%TEMP%\\moheng_body.bin\" >nul\r\n";
      code += next + "--data-binary " + quote("@%TEMP%\\moheng_body.bin");
    }
  }
  if (!w.proxy.empty()) {
    code += next + "-x " + quote(w.proxy);
    if (!w.proxy_user.empty()) code += next + "-U " + quote(w.proxy_user + ":" + w.proxy_password);
  }
  if (!w.server_user.empty()) code += next + "-u " + quote(w.server_user + ":" + w.server_password);
  if (w.follow_redirects) code += next + "-L";
  if (w.insecure) code += next + "-k";
  if (w.http2) code += next + (ascii_lower(w.url.substr(0, 8)) == "https://" ? "--http2" : "--http2-prior-knowledge");
  return prelude + code + "\r\n";
}

// ---- Python requests --------------------------------------------------------------------------

Text python_code(const WireRequest& w) {
  Text c = "import requests\r\n\r\n";
  if (w.http2) c += "# requests speaks HTTP/1.1 only; the page sent this request over HTTP/2\r\n";
  c += "session = requests.Session()\r\n";
  c += "session.headers.clear()  # only the headers below go out, as the page sends them\r\n";
  c += "url = " + python_str(w.url) + "\r\n";
  c += "headers = {\r\n";
  for (const Header& h : headers_of(w)) c += "    " + python_str(h.name) + ": " + python_str(h.value) + ",\r\n";
  c += "}\r\n";
  if (w.has_body) c += "data = b" + python_str(view(w.body)) + "\r\n";
  Text extra;
  if (!w.proxy.empty()) {
    c += "proxies = {'http': " + python_str(proxy_url(w)) + ", 'https': " + python_str(proxy_url(w)) + "}\r\n";
    extra += ", proxies=proxies";
  }
  if (!w.server_user.empty()) extra += ", auth=(" + python_str(w.server_user) + ", " + python_str(w.server_password) + ")";
  if (w.insecure) extra += ", verify=False";
  c += "response = session.request(" + python_str(w.method) + ", url, headers=headers" +
       (w.has_body ? ", data=data" : "") + ", allow_redirects=" + (w.follow_redirects ? "True" : "False") + extra +
       ")\r\n";
  c += "print(response.status_code)\r\nprint(response.text)\r\n";
  return c;
}

// ---- C# HttpClient ----------------------------------------------------------------------------

Text csharp_code(const WireRequest& w) {
  Text c = "using System;\r\nusing System.Net;\r\nusing System.Net.Http;\r\nusing System.Text;\r\n\r\n";
  c += "var handler = new HttpClientHandler\r\n{\r\n    UseCookies = false,  // the Cookie header below is sent as it is\r\n";
  c += Text("    AllowAutoRedirect = ") + (w.follow_redirects ? "true" : "false") + ",\r\n";
  c += "    AutomaticDecompression = DecompressionMethods.None,\r\n";
  if (!w.proxy.empty()) {
    Text proxy = w.proxy.find("://") == Text::npos ? "http://" + w.proxy : w.proxy;
    c += "    Proxy = new WebProxy(" + cs_str(proxy) + ")";
    if (!w.proxy_user.empty())
      c += " { Credentials = new NetworkCredential(" + cs_str(w.proxy_user) + ", " + cs_str(w.proxy_password) + ") }";
    c += ",\r\n    UseProxy = true,\r\n";
  } else {
    c += "    UseProxy = false,\r\n";
  }
  if (!w.server_user.empty())
    c += "    Credentials = new NetworkCredential(" + cs_str(w.server_user) + ", " + cs_str(w.server_password) + "),\r\n";
  if (w.insecure)
    c += "    ServerCertificateCustomValidationCallback = HttpClientHandler.DangerousAcceptAnyServerCertificateValidator,\r\n";
  c += "};\r\nusing var client = new HttpClient(handler);\r\n";
  c += "using var request = new HttpRequestMessage(new HttpMethod(" + cs_str(w.method) + "), " + cs_str(w.url) + ");\r\n";
  if (w.http2) {
    c += "request.Version = HttpVersion.Version20;\r\n";
    c += "request.VersionPolicy = HttpVersionPolicy.RequestVersionExact;\r\n";
  }
  const std::vector<Header> headers = headers_of(w);
  bool content_headers = false;
  for (const Header& h : headers) content_headers = content_headers || is_content_header(h.name);
  if (w.has_body) {
    const std::string_view body = view(w.body);
    if (plain_ascii(body, true)) c += "request.Content = new ByteArrayContent(Encoding.ASCII.GetBytes(" + cs_str(body) + "));\r\n";
    else c += "request.Content = new ByteArrayContent(Convert.FromBase64String(\"" + codec::base64_encode(w.body) + "\"));\r\n";
  } else if (content_headers) {
    // Content headers need a content, even an empty one, to be sent at all.
    c += "request.Content = new ByteArrayContent(Array.Empty<byte>());\r\n";
  }
  for (const Header& h : headers) {
    if (ascii_lower(h.name) == "content-length") continue;
    const Text target = is_content_header(h.name) ? "request.Content.Headers" : "request.Headers";
    if (is_content_header(h.name)) c += "request.Content.Headers.Remove(" + cs_str(h.name) + ");\r\n";
    c += target + ".TryAddWithoutValidation(" + cs_str(h.name) + ", " + cs_str(h.value) + ");\r\n";
  }
  c += "using var response = await client.SendAsync(request);\r\n";
  c += "Console.WriteLine((int)response.StatusCode);\r\n";
  c += "Console.WriteLine(await response.Content.ReadAsStringAsync());\r\n";
  return c;
}

// ---- JavaScript fetch -------------------------------------------------------------------------

Text fetch_code(const WireRequest& w) {
  Text c;
  if (w.insecure) c += "process.env.NODE_TLS_REJECT_UNAUTHORIZED = '0';  // certificates are not checked\r\n";
  if (!w.proxy.empty()) c += "// fetch has no proxy option: route it through " + w.proxy + " with a dispatcher of undici\r\n";
  if (w.http2) c += "// fetch speaks HTTP/1.1 here; the page sent this request over HTTP/2\r\n";
  c += "(async () => {\r\n";
  c += "  const response = await fetch(" + js_str(w.url) + ", {\r\n";
  c += "    method: " + js_str(w.method) + ",\r\n";
  c += "    headers: {\r\n";
  for (const Header& h : headers_of(w)) c += "      " + js_str(h.name) + ": " + js_str(h.value) + ",\r\n";
  c += "    },\r\n";
  const bool body_allowed = w.method != "GET" && w.method != "HEAD";
  if (w.has_body && body_allowed) {
    const std::string_view body = view(w.body);
    if (plain_ascii(body, true)) c += "    body: " + js_str(body) + ",\r\n";
    else c += "    body: Uint8Array.from(atob('" + codec::base64_encode(w.body) + "'), (c) => c.charCodeAt(0)),\r\n";
  } else if (w.has_body && !w.body.empty()) {
    c += "    // fetch sends no body with " + w.method + "; the page sent " + std::to_string(w.body.size()) + " bytes\r\n";
  }
  c += Text("    redirect: '") + (w.follow_redirects ? "follow" : "manual") + "',\r\n";
  c += "  });\r\n  console.log(response.status);\r\n  console.log(await response.text());\r\n})();\r\n";
  return c;
}

// ---- Go net/http ------------------------------------------------------------------------------

Text go_code(const WireRequest& w) {
  const bool secure = ascii_lower(w.url.substr(0, 8)) == "https://";
  Text imports = "import (\r\n";
  if (w.has_body) imports += "\t\"bytes\"\r\n";
  if (w.insecure) imports += "\t\"crypto/tls\"\r\n";
  imports += "\t\"fmt\"\r\n\t\"io\"\r\n\t\"net/http\"\r\n";
  if (!w.proxy.empty()) imports += "\t\"net/url\"\r\n";
  imports += ")\r\n";
  Text c = "package main\r\n\r\n" + imports + "\r\nfunc main() {\r\n";
  if (w.has_body) {
    c += "\tbody := []byte(" + go_str(view(w.body)) + ")\r\n";
    c += "\treq, err := http.NewRequest(" + go_str(w.method) + ", " + go_str(w.url) + ", bytes.NewReader(body))\r\n";
  } else {
    c += "\treq, err := http.NewRequest(" + go_str(w.method) + ", " + go_str(w.url) + ", nil)\r\n";
  }
  c += "\tif err != nil {\r\n\t\tpanic(err)\r\n\t}\r\n";
  c += "\t// Set by the map so each name goes out as written.\r\n";
  for (const Header& h : headers_of(w)) {
    if (ascii_lower(h.name) == "host") c += "\treq.Host = " + go_str(h.value) + "\r\n";
    else c += "\treq.Header[" + go_str(h.name) + "] = append(req.Header[" + go_str(h.name) + "], " + go_str(h.value) + ")\r\n";
  }
  if (!w.server_user.empty()) c += "\treq.SetBasicAuth(" + go_str(w.server_user) + ", " + go_str(w.server_password) + ")\r\n";
  c += "\ttransport := &http.Transport{DisableCompression: true}\r\n";
  if (!w.proxy.empty()) {
    c += "\tproxy, err := url.Parse(" + go_str(proxy_url(w)) + ")\r\n\tif err != nil {\r\n\t\tpanic(err)\r\n\t}\r\n";
    c += "\ttransport.Proxy = http.ProxyURL(proxy)\r\n";
  }
  if (w.insecure) c += "\ttransport.TLSClientConfig = &tls.Config{InsecureSkipVerify: true}\r\n";
  if (w.http2) {
    if (secure) c += "\ttransport.ForceAttemptHTTP2 = true\r\n";
    else c += "\t// HTTP/2 over plain http needs golang.org/x/net/http2 (h2c); this sends HTTP/1.1\r\n";
  }
  c += "\tclient := &http.Client{Transport: transport}\r\n";
  if (!w.follow_redirects) {
    c += "\tclient.CheckRedirect = func(*http.Request, []*http.Request) error { return http.ErrUseLastResponse }\r\n";
  }
  c += "\tresp, err := client.Do(req)\r\n\tif err != nil {\r\n\t\tpanic(err)\r\n\t}\r\n\tdefer resp.Body.Close()\r\n";
  c += "\tdata, err := io.ReadAll(resp.Body)\r\n\tif err != nil {\r\n\t\tpanic(err)\r\n\t}\r\n";
  c += "\tfmt.Println(resp.StatusCode)\r\n\tfmt.Println(string(data))\r\n}\r\n";
  return c;
}

// ---- the snippet with a UTF-8 form charset ----------------------------------------------------

// An Easy Language expression for bytes that are not GBK text: the text of a byte set.
Text el_bytes_expression(std::string_view bytes) {
  Text out = codec::gbk("到文本 ({ ");
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  return out + " })";
}

}  // namespace

Text bash_quote(std::string_view t) {
  if (plain_ascii(t, false) && t.find('\'') == std::string_view::npos) return "'" + Text(t) + "'";
  // $'…' reads the same escapes as a C literal, each byte on its own.
  return "$" + c_like_literal(t, '\'');
}

bool cmd_line_can_carry(std::string_view t) {
  for (size_t i = 0; i < t.size();) {
    const size_t n = codec::char_length(t, i);
    const auto c = static_cast<unsigned char>(t[i]);
    if (n == 1 && !is_printable(c) && c != '\n' && c != '\t') return false;
    if (n == 4) return false;  // four-byte GB18030: a console reads pairs
    i += n;
  }
  return true;
}

Text cmd_quote(std::string_view t) {
  // First the C runtime's quoting: a quote is \", and backslashes are doubled only where a quote
  // (escaped or closing) follows them.
  Text runtime;
  for (size_t i = 0; i < t.size();) {
    if (t[i] == '\\') {
      size_t run = 0;
      while (i < t.size() && t[i] == '\\') ++run, ++i;
      const bool before_quote = i == t.size() || t[i] == '"';
      runtime.append(before_quote ? run * 2 : run, '\\');
    } else if (t[i] == '"') {
      runtime += "\\\"";
      ++i;
    } else {
      const size_t n = codec::char_length(t, i);
      runtime.append(t.substr(i, n));
      i += n;
    }
  }
  // Then cmd's: every quote escaped so cmd never enters quoted mode, and with it every character
  // cmd acts on escaped by a caret; "%" before a name character is split so no variable expands.
  Text out = "^\"";
  for (size_t i = 0; i < runtime.size();) {
    const size_t n = codec::char_length(runtime, i);
    const char c = runtime[i];
    const bool safe = n > 1 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view(" \t_-:=+~'/.,?;()*`").find(c) != std::string_view::npos;
    if (n == 1 && c == '\n') {
      out += "^\r\n\r\n";
    } else if (n == 1 && c == '%') {
      out += '%';
      const char d = i + 1 < runtime.size() ? runtime[i + 1] : 0;
      if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || (d >= '0' && d <= '9') || d == '_') out += '^';
    } else if (safe) {
      out.append(runtime, i, n);
    } else {
      out += '^';
      out += c;
    }
    i += n;
  }
  return out + "^\"";
}

std::optional<CodeTarget> code_target_from_name(std::string_view name) {
  for (const CodeTargetInfo& info : code_targets())
    if (name == info.name) return info.target;
  return std::nullopt;
}

const std::vector<CodeTargetInfo>& code_targets() {
  static const std::vector<CodeTargetInfo> kTargets = {
      {CodeTarget::easy_language, "e", "易语言"},          {CodeTarget::curl_bash, "curl", "curl (bash)"},
      {CodeTarget::curl_cmd, "curl-cmd", "curl (cmd)"},    {CodeTarget::python, "python", "Python requests"},
      {CodeTarget::csharp, "csharp", "C# HttpClient"},     {CodeTarget::fetch, "fetch", "JavaScript fetch"},
      {CodeTarget::go, "go", "Go net/http"},
  };
  return kTargets;
}

Text wire_code(const WireRequest& w, CodeTarget target) {
  // Written with CR LF like every snippet of the program; all but the cmd command then take the
  // line ends of the systems they run on, where a CR would break a bash continuation. No raw CR is
  // left inside a literal: every language's quoting escapes it.
  switch (target) {
    case CodeTarget::curl_bash: return replace_all(curl_code(w, false), "\r\n", "\n");
    case CodeTarget::curl_cmd: return curl_code(w, true);
    case CodeTarget::python: return replace_all(python_code(w), "\r\n", "\n");
    case CodeTarget::csharp: return replace_all(csharp_code(w), "\r\n", "\n");
    case CodeTarget::fetch: return replace_all(fetch_code(w), "\r\n", "\n");
    case CodeTarget::go: return replace_all(go_code(w), "\r\n", "\n");
    case CodeTarget::easy_language: break;
  }
  return {};
}

Text request_code_for(const RequestPage& page, RequestSpec& record, CodeTarget target, const Text& download_address) {
  if (target != CodeTarget::easy_language) return wire_code(describe_request(page, record), target);
  Text code = request_code(page, record, download_address);
  if (!page.form_utf8) return code;
  // UTF-8 bytes cannot stand in a GBK source literal: the address goes percent-encoded, a body
  // with such bytes as the text of its byte set.
  const Text url_literal = el_literal(record.url);
  code = replace_all(code, url_literal, el_literal(encode_url_bytes(record.url)));
  if (!plain_ascii(record.post_data, true)) {
    code = replace_all(code, el_literal(record.post_data), el_bytes_expression(record.post_data));
  }
  return code;
}

}  // namespace http
