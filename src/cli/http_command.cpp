// The request page's buttons on the command line: the same core calls, the same texts.
#include <cstdio>
#include <optional>
#include <string_view>
#include <string>

#include "cli/cli_common.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "codec/unicode_units.h"
#include "foundation/settings.h"
#include "foundation/snippet.h"
#include "http/capture_analyzer.h"
#include "http/capture_formats.h"
#include "http/code_targets.h"
#include "http/request_codegen.h"
#include "http/test_run.h"

namespace cli {
namespace {

// The exit status of a failed transfer; the group's notes list them.
int exit_status(http::Failure kind) {
  using http::Failure;
  // Several failure kinds share one status, as the group's exit-status notes list them. A refused
  // connection, a bad address and a connect time-out all give 3, and both kinds of redirect
  // refusal give 5. Status 2 never comes from here; it is left to usage errors.
  switch (kind) {
    case Failure::none: return 0;
    case Failure::body_limit: return 1;
    case Failure::bad_address:
    case Failure::connect:
    case Failure::connect_timeout: return 3;
    case Failure::reset: return 4;
    case Failure::redirect_loop:
    case Failure::redirect_refused: return 5;
    case Failure::bad_headers: return 6;
    case Failure::certificate:
    case Failure::tls: return 7;
    case Failure::silent:
    case Failure::deadline: return 8;
    case Failure::setup:
    case Failure::cancelled:
    case Failure::other: return 9;
  }
  // Reached only by a kind that no case names, which is then counted with the other transfer
  // failures.
  return 9;
}

// The window's message on standard error as the command's reason; returns status.
int report(const Text& message, int status) {
  // The status passes through untouched, so a caller can print and leave in a single return
  // statement. Whatever fail itself returns is dropped.
  fail(message);
  return status;
}

// A whole number of bytes, at least 1.
std::optional<uint64_t> byte_count(const std::string& v) {
  // At most 18 digits keeps the value below 10^18, far under the uint64_t limit, so stoull cannot
  // throw. Requiring digits only also rules out a sign or leading spaces, which stoull would
  // otherwise accept. An empty text or "1e6" is refused here, and "0" passes this test but is
  // turned away just after.
  if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const uint64_t n = std::stoull(v);
  if (n == 0) return std::nullopt;
  return n;
}

// Seconds as a decimal number ("0.25", "30"), as milliseconds of at least 1; read by hand so no
// locale can change what the decimal point is.
std::optional<long long> seconds_ms(const std::string& v) {
  // Everything before the first point is the whole part and everything after it is the fraction.
  // Without a point the fraction is empty, and a second point lands in the fraction and fails the
  // digit check.
  const size_t point = v.find('.');
  const std::string whole = v.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : v.substr(point + 1);
  auto digits = [](const std::string& d) { return d.find_first_not_of("0123456789") == std::string::npos; };
  // Either part may be empty but not both, so ".5" and "5." pass while "." and "" do not. Eight
  // whole digits at most keep the product with 1000 far inside long long.
  if ((whole.empty() && fraction.empty()) || whole.size() > 8 || !digits(whole) || !digits(fraction)) {
    return std::nullopt;
  }
  long long ms = whole.empty() ? 0 : std::stoll(whole) * 1000;
  long long scale = 100;
  // Only the first three fraction digits count, weighted 100, 10 and 1, and later digits are
  // dropped without rounding. "0.25" gives 2*100 + 5*10 = 250 ms, and "1.9999" gives 1000 + 999 =
  // 1999 ms.
  for (size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10) ms += (fraction[i] - '0') * scale;
  // A value that truncates to nothing, such as "0" or "0.0004", is refused.
  if (ms < 1) return std::nullopt;
  return ms;
}

// Line ends of a --headers value as the page's box would give them: CR LF between lines.
Text crlf_lines(const Text& text) {
  Text out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The test looks at the input, not at what was already written, so an LF that already follows
    // a CR is kept as it is. For example, "a\nb\r\nc" becomes "a\r\nb\r\nc". A lone CR passes
    // through unchanged.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// Reads the field options into the page's fields; "" on success, else the usage error.
std::string take_fields(Args& args, http::RequestPage& page) {
  // An option that is not given leaves its field as the page object was built, so only the named
  // fields change.
  auto text = [&](const char* name, Text& field) {
    if (auto v = args.value(name)) field = option_text(*v);
  };
  text("--url", page.url);
  text("--data", page.post_data);
  text("--cookie", page.cookie);
  text("--referer", page.referer);
  text("--user-agent", page.user_agent);
  text("--accept", page.accept);
  text("--content-type", page.content_type);
  text("--proxy", page.proxy_text);
  text("--upload", page.upload_path);
  if (auto v = args.value("--headers")) page.custom_headers = crlf_lines(option_text(*v));
  if (auto v = args.value("--method")) {
    // A purely numeric value is taken as the combo box index, where 3 means PUT by the option
    // list. Anything above 7 is refused; a non-numeric value goes to the name lookup instead.
    if (!v->empty() && v->find_first_not_of("0123456789") == std::string::npos) {
      page.method = std::atoi(v->c_str());
      if (page.method > 7) return "--method: an index from 0 to 7 or a method name";
    } else {
      const Text upper = *v;
      page.method = http::method_index(upper);
      // A lookup result of 0 is accepted only when the text is exactly "GET"; any other name that
      // comes back as 0 is reported as unknown.
      if (page.method == 0 && upper != "GET") return "--method: unknown method " + *v;
    }
  }
  if (auto v = args.value("--fake-ip")) {
    // The two values set different flags, and one option carries only one value, so a single call
    // never sets both.
    if (*v == "1") page.fake_ip = true;
    else if (*v == "2") page.fake_ip2 = true;
    else return "--fake-ip takes 1 or 2";
  }
  if (auto v = args.value("--engine")) {
    if (*v == "0") page.engine = 0;
    else if (*v == "1") page.engine = 1;
    else return "--engine takes 0 or 1";
  }
  // Flags are assigned whether they are given or not, so each check box ends up false unless its
  // flag is present.
  page.no_redirect = args.flag("--no-redirect");
  page.picture = args.flag("--picture");
  page.utf8 = args.flag("--utf8");
  page.usc2 = args.flag("--usc2");
  page.insecure = args.flag("--insecure");
  page.http2 = args.flag("--http2");
  page.form_utf8 = args.flag("--form-utf8");
  // Asked after every option above has been looked up; any one of them given without its value
  // turns the whole call into a usage error.
  if (args.missing_value()) return "an option is missing its value";
  return {};
}

// Writes the bytes under a "== name" heading with no character conversion, then flushes at once.
void write_bytes_part(const std::string& name, const Bytes& bytes) {
  write_stdout("== " + name + "\n");
  write_stdout(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  write_stdout("\n");
  flush_stdout();
}

// GBK text as UTF-8 on standard output, converted a piece of about a mebibyte at a time so a large
// body needs no converted copy of its whole size. A piece ends just after a byte below 0x30, which no
// GBK or GB18030 character holds inside it, or else where walking by characters says one ends.
void write_utf8_pieces(std::string_view text) {
  // Pieces of 1 MiB keep each conversion near that size however long the body is. The final
  // remainder, at most that size, is converted in one go.
  constexpr size_t kPiece = size_t{1} << 20;
  std::string piece;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.size();
    if (end - start > kPiece) {
      end = start + kPiece;
      size_t cut = end;
      while (cut > start && static_cast<unsigned char>(text[cut - 1]) >= 0x30) --cut;
      if (cut > start) {
        end = cut;
      } else {
        // No byte below 0x30 lies anywhere in the piece, so the end comes from walking characters
        // forward from the piece start toward the tentative end.
        size_t boundary = start;
        codec::walk_to(text, boundary, end);
        end = boundary;
      }
    }
    // Each piece is converted and written before the next one is cut, so start always sits on a
    // boundary chosen above.
    codec::units::gbk_to_utf8(text.substr(start, end - start), piece);
    write_stdout(piece);
    start = end;
  }
}

// The body's text as write_output and write_part would write it, from where it lies: with --gbk its
// bytes in one write, otherwise converted to UTF-8 piece by piece.
void write_body(const Io& io, std::string_view text, bool as_part) {
  // The section heading and trailing LF appear only when more than one part is printed.
  if (as_part) write_stdout("== body\n");
  // With --gbk the body's bytes go out exactly as they lie, in one write_stdout call.
  if (io.gbk) write_stdout(text);
  else write_utf8_pieces(text);
  if (as_part) write_stdout("\n");
  flush_stdout();
}

int send(Call& call) {
  Args& args = call.args;
  const Io& io = call.io;
  http::RequestPage page;
  // Without --print only the body is printed.
  std::string printed = "body";
  if (auto v = args.value("--print")) printed = *v;
  // Both limits are kept as raw text here and checked only after the field options, leftovers and
  // print parts pass, so those usage errors are reported first.
  const std::optional<std::string> max_size = args.value("--max-size");
  const std::optional<std::string> max_time = args.value("--max-time");
  if (auto e = take_fields(args, page); !e.empty()) return usage_error(e);
  if (auto e = args.leftover_error(); !e.empty() || !args.rest().empty()) {
    return usage_error(e.empty() ? "http send takes no positional arguments" : e);
  }
  std::vector<std::string> parts;
  // Each comma-separated name must be one of the seven known parts and keeps its place in the
  // output order. "status,headers" prints the status section, then the headers section, and a name
  // given twice prints twice.
  for (const Text& p : codec::split(printed, ",")) {
    static const char* const kParts[] = {"body", "headers", "cookie", "merged-cookie", "sent-headers", "status",
                                         "charset"};
    bool known = false;
    for (const char* k : kParts) known = known || p == k;
    if (!known) return usage_error("--print: unknown part " + p);
    parts.push_back(p);
  }
  // The configured limits come first; each of the two options, when given, replaces only its own
  // field.
  page.limits = http::transfer_limits_from_settings(app::config_read("Http", "DeadlineMs"),
                                                    app::config_read("Http", "MaxBodyBytes"));
  if (max_size) {
    const auto n = byte_count(*max_size);
    if (!n) return usage_error("--max-size takes a whole number of bytes from 1");
    page.limits.max_body = *n;
  }
  if (max_time) {
    const auto ms = seconds_ms(*max_time);
    if (!ms) return usage_error("--max-time takes a number of seconds, such as 30 or 0.5");
    page.limits.deadline_ms = *ms;
  }
  // The address is checked only after every usage error, so a bad option is reported ahead of a
  // missing URL.
  if (page.url.empty()) return fail(codec::gbk("无提交地址"));

  http::RequestSpec record;
  // The run fills the record, which supplies the merged cookie and the sent headers printed below;
  // the returned outcome supplies the other parts.
  const http::RunOutcome out = http::run_request(page, record, nullptr, nullptr, true);
  for (const std::string& p : parts) {
    if (p == "body") {
      // The body is written straight from the outcome's text instead of being copied into a Text
      // like the other parts.
      write_body(io, out.text(), parts.size() > 1);
      continue;
    }
    Text value;
    if (p == "headers") value = out.returned_headers;
    else if (p == "cookie") value = out.returned_cookie;
    else if (p == "merged-cookie") value = record.cookie;
    else if (p == "sent-headers") value = record.headers;
    else if (p == "charset") value = http::charset_name(out.charset);
    else value = std::to_string(out.status);
    // A lone part is printed bare; with several parts, each gets its own named section.
    if (parts.size() == 1) write_output(io, value);
    else write_part(io, p, value);
  }
  // Everything asked for is printed before the status is decided, so output from a failed or
  // damaged transfer still appears. A transfer failure outranks body damage, and body damage
  // always gives 1.
  if (out.report.failure) {
    return report(http::failure_message(out.report.failure, page.limits), exit_status(out.report.failure.kind));
  }
  if (out.report.damage != http::BodyDamage::none) return report(http::damage_message(out.report.damage), 1);
  return 0;
}

int assemble(Call& call) {
  Args& args = call.args;
  const Io& io = call.io;
  http::RequestPage page;
  if (auto e = take_fields(args, page); !e.empty()) return usage_error(e);
  if (auto e = args.leftover_error(); !e.empty() || !args.rest().empty()) {
    return usage_error(e.empty() ? "http assemble takes no positional arguments" : e);
  }
  http::RequestSpec record;
  // The record is printed part by part in a fixed order, whichever options were given.
  http::assemble_request(page, record);
  write_part(io, "url", record.url);
  // The method goes out as its index (1 for POST), not as a name.
  write_part(io, "method", std::to_string(record.method));
  write_part(io, "post_data", record.post_data);
  write_part(io, "cookie", record.cookie);
  write_part(io, "headers", record.headers);
  write_part(io, "no_redirect", record.no_redirect ? "1" : "0");
  write_part(io, "proxy", record.proxy);
  write_part(io, "proxy_user", record.proxy_user);
  // The upload body goes out as raw bytes, unconverted, since it may hold any file content.
  write_bytes_part("upload_body", record.upload_body);
  return 0;
}

int analyze(Call& call) {
  Args& args = call.args;
  const Io& io = call.io;
  // Entries are counted from 1 on the command line and from 0 inside, so "--har-entry 3" reads
  // index 2. Without the option the first entry is read.
  size_t entry = 0;
  if (auto v = args.value("--har-entry")) {
    const auto n = byte_count(*v);
    // byte_count already refuses 0 and non-digits, so the cap of one million is the only other
    // bound.
    if (!n || *n > 1000000) return usage_error("--har-entry takes an entry number from 1");
    entry = static_cast<size_t>(*n - 1);
  }
  const bool list = args.flag("--list-entries");
  if (auto e = args.leftover_error(); !e.empty() || !args.rest().empty()) {
    return usage_error(e.empty() ? "http analyze takes no positional arguments" : e);
  }
  // The whole input is read at once and handed to the reader together with the chosen entry index.
  const http::CaptureReading reading = http::read_capture(read_input(io), entry);
  if (list) {
    // One row per HAR entry: its number, method and address.
    for (size_t k = 0; k < reading.entries.size(); ++k) {
      const Text& e = reading.entries[k];
      // An entry's text is split at its first space into method and address. With no space, the
      // whole text is the method and the address cell is empty.
      const size_t blank = e.find(' ');
      write_row(io, {std::to_string(k + 1), e.substr(0, blank), blank == Text::npos ? Text() : e.substr(blank + 1)});
    }
    // An empty list exits 1 with the reader's problem text, or with the generic unknown-capture
    // message when that text is empty.
    return reading.entries.empty() ? report(reading.problem.empty() ? http::unknown_capture_message() : reading.problem, 1)
                                   : 0;
  }
  // A capture in no known format exits 1 before any part is written.
  if (reading.format == http::CaptureFormat::unknown) return report(reading.problem, 1);
  const http::CaptureFields& f = reading.fields;
  // The address, cookie, method and custom headers are always written, even when empty; the other
  // controls are written only when the analyzer set them.
  write_part(io, "编辑框_请求地址", f.url);
  if (f.referer) write_part(io, "编辑框_来源地址", *f.referer);
  write_part(io, "编辑框_Cookie", f.cookie);
  if (f.user_agent) write_part(io, "编辑框_浏览器头", *f.user_agent);
  if (f.content_type) write_part(io, "编辑框_内容类型", *f.content_type);
  if (f.accept) write_part(io, "编辑框_Aceept", *f.accept);
  write_part(io, "组合框_请求方式", std::to_string(f.method));
  if (f.post_data) write_part(io, "编辑框_POST参数", *f.post_data);
  write_part(io, "编辑框_自定义协议头", f.custom_headers);
  if (f.proxy_text) write_part(io, "编辑框_代理信息", *f.proxy_text);
  if (f.upload_path) write_part(io, "编辑框_上传路径", *f.upload_path);
  if (f.no_redirect) write_part(io, "选择框_重定向", *f.no_redirect ? "1" : "0");
  if (f.insecure) write_part(io, "忽略证书错误", *f.insecure ? "1" : "0");
  if (f.http2) write_part(io, "选择框_HTTP2", *f.http2 ? "1" : "0");
  // The page's status line: which format was read and what was left out.
  fail(http::capture_status(reading));
  // Returns 0 even though the status line went to standard error.
  return 0;
}

int codegen_request(Call& call) {
  Args& args = call.args;
  // Without --target the Easy Language snippet is produced.
  http::CodeTarget target = http::CodeTarget::easy_language;
  if (auto v = args.value("--target")) {
    const auto t = http::code_target_from_name(*v);
    if (!t) return usage_error("--target takes e, curl, curl-cmd, python, csharp, fetch or go");
    target = *t;
  }
  http::RequestPage page;
  if (auto e = take_fields(args, page); !e.empty()) return usage_error(e);
  if (auto e = args.leftover_error(); !e.empty() || !args.rest().empty()) {
    return usage_error(e.empty() ? "codegen request takes no positional arguments" : e);
  }
  http::RequestSpec record;
  // The record starts empty and is handed to the generator along with the page; the generated text
  // goes out through write_output in one piece.
  write_output(call.io, http::request_code_for(page, record, target, app::module_download_address()));
  return 0;
}

// The options that fill the page's fields, for send, assemble and the request snippet alike; an
// option not given leaves its control's initial text.
const std::vector<Option>& field_options() {
  // Built once on first use and shared by send, assemble, codegen request and the help text, so a
  // field option added here reaches all of them.
  static const std::vector<Option> options{
      {"--url", "URL", "编辑框_请求地址"},
      {"--method", "N|NAME",
       "组合框_请求方式: 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 DELETE, 5 OPTIONS, 6 TRACE, 7 CONNECT,\nor the name"},
      {"--data", "TEXT", "编辑框_POST参数"},
      {"--cookie", "TEXT", "编辑框_Cookie"},
      {"--referer", "URL", "编辑框_来源地址"},
      {"--user-agent", "TEXT", "编辑框_浏览器头"},
      {"--accept", "TEXT", "编辑框_Aceept"},
      {"--content-type", "TEXT", "编辑框_内容类型"},
      {"--headers", "TEXT", "编辑框_自定义协议头, lines separated by CR LF or LF"},
      {"--no-redirect", "", "选择框_重定向: redirects are not followed"},
      {"--proxy", "TEXT", "编辑框_代理信息"},
      {"--upload", "FILE", "编辑框_上传路径: the file sent as the body"},
      {"--fake-ip", "1|2", "选择框_伪装IP (1) or 选择框_伪装IP2 (2)"},
      {"--engine", "0|1", "组合框_请求命令: 0 网页_访问, 1 网页_访问_对象"},
      {"--picture", "", "选择框_图片"},
      {"--utf8", "", "选择框_UTF8解码: the body is read as UTF-8"},
      {"--usc2", "", "选择框_USC2解码"},
      {"--insecure", "", "忽略证书错误: certificates are not verified (for a capture proxy)"},
      {"--http2", "", "send over HTTP/2 (ALPN over https, prior knowledge over plain http)"},
      {"--form-utf8", "", "the body and the address's characters go out as UTF-8 (default GBK)"},
  };
  return options;
}

}  // namespace

const Group& http_group() {
  // Built once on first call. Each command row joins the shared field options with its own, and
  // the closing notes describe the statuses that exit_status and send produce.
  static const Group group{
      "http",
      "The request page.",
      {
          {"send", "[field options] [--print PARTS] [--max-size BYTES] [--max-time SECONDS]",
           "the 测试 button, waiting for the run to end; prints the parts PARTS names",
           joined(field_options(),
                  {{"--print", "PARTS",
                    "a comma list of body (the result box; the default), headers (编辑框_返回协议头), "
                    "cookie (编辑框_返回Cookie), merged-cookie (the cookie after the engine's merge), "
                    "sent-headers (the header block as completed and sent), status, charset (the "
                    "charset the body was decoded with: from Content-Type, else <meta>, else a byte-order "
                    "mark, else GBK; --utf8 forces UTF-8); several parts print as \"== NAME\" sections"},
                   {"--max-size", "BYTES", "largest body accepted (default [Http] MaxBodyBytes, 1 GiB)"},
                   {"--max-time", "SECONDS",
                    "deadline of the whole transfer, fractions allowed (default [Http] DeadlineMs, 300 s)"}}),
           {"moheng-cli http send --url http://127.0.0.1:8080/ --print status,headers",
            "moheng-cli http send --url http://127.0.0.1:8080/login --method POST --data 'user=a&pass=b' "
            "--print status,body"},
           send, false},
          {"assemble", "[field options]",
           "prints the request record after assembly, one part per field: url, method, post_data, cookie, "
           "headers, no_redirect (1/0), proxy, proxy_user, upload_body (bytes, unconverted); the proxy "
           "password is never printed",
           field_options(),
           {"moheng-cli http assemble --url http://example.com/login --method POST --data 'u=1&p=2' --cookie 'sid=1'"},
           assemble, false},
          {"analyze", "[--har-entry N] [--list-entries]",
           "the 一键分析分析Fiddler数据 button with the input as the clipboard text: a raw HTTP/1.x "
           "request, an HTTP/2 capture (:method, :authority, :path pseudo-headers), a cURL command (bash or "
           "Windows cmd quoting), a fetch call (browser or Node) or a HAR file; prints one part per control "
           "that the analyzer wrote. The format read and the options skipped go to standard error; text in "
           "none of these formats exits 1",
           {{"--har-entry", "N", "the HAR entry to read (default 1)"},
            {"--list-entries", "", "prints the HAR file's entries instead: number, method, address rows"}},
           {"moheng-cli http analyze < capture.txt",
            "echo \"curl 'https://example.com/api' -H 'Cookie: a=1' --data-raw 'x=1'\" | moheng-cli http analyze"},
           analyze},
      },
      {{"Field options (send, assemble, codegen request)", field_options()}},
      "Exit status of send (the reason goes to standard error; what arrived is still printed):\n"
      "  0 answered   1 no address, body over --max-size, or a damaged gzip body   2 usage error\n"
      "  3 no connection (bad address, refused, unknown host, connect time-out)\n"
      "  4 connection reset or closed before the answer was complete\n"
      "  5 redirect loop, or a redirect from https to plain http refused\n"
      "  6 response headers too large, or no HTTP answer\n"
      "  7 certificate refused or secure channel failed\n"
      "  8 time-out: a silent server, or the transfer passed --max-time\n"
      "  9 any other transfer failure",
  };
  return group;
}

// Unlike the group, this row is built anew on every call. It reuses the shared field options plus
// --target, whose listed names are the same ones the usage error in codegen_request gives.
Command codegen_request_row() {
  return {"request", "[field options] [--target T]",
          "按钮_生成代码 of the request page (field options as for http send)",
          joined(field_options(),
                 {{"--target", "e|curl|curl-cmd|python|csharp|fetch|go",
                   "e (default): the Easy Language snippet of the generate button; the others: the same "
                   "request as curl with bash or Windows cmd quoting, Python requests, C# HttpClient, "
                   "JavaScript fetch (Node) or Go net/http, written from what the test run sends (headers "
                   "completed by the engine, cookies, proxy, upload body, redirect setting; body bytes exact, "
                   "the address percent-encoded)"}}),
          {"moheng-cli codegen request --url https://example.com/ --target python",
           "moheng-cli codegen request --url http://example.com/login --method POST --data 'u=1&p=2'"},
          codegen_request, false};
}

}  // namespace cli
