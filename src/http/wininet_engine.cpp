/*
 * Performs one request. It puts a scheme on the address, completes the header block with defaults,
 * builds a Transfer for perform_transfer (or only describes it), then collects the response
 * cookies and undoes gzip when the header block asked for it. The caller's url, header block,
 * cookie and upload buffers are edited in place through AccessArgs pointers, and the other results
 * leave through its output pointers.
 */
#include "http/wininet_engine.h"

#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "http/gzip_bridge.h"
#include "http/request_assembly.h"
#include "http/url_cookie.h"

namespace http {

using codec::ascii_lower;
using codec::contains;
using codec::contains_nocase;
using codec::replace_pairs;
using codec::text_between;
using codec::trim_blanks;

Text method_text(int index) {
  static const char* const kMethods[] = {"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE", "CONNECT"};
  return (index >= 0 && index < 8) ? kMethods[index] : "GET";
}

bool asks_for_gzip(const Text& header_block) {
  // Only these two exact-case spellings count.
  return contains(header_block, "Accept-Encoding: gzip") || contains(header_block, "Accept-Encoding:gzip");
}

Text damage_message(BodyDamage damage) {
  switch (damage) {
    case BodyDamage::none: return {};
    case BodyDamage::partial: return codec::gbk("gzip 响应体已损坏（校验失败或不完整），显示的是能解出的部分");
    case BodyDamage::undecodable: return codec::gbk("gzip 响应体已损坏，无法解出，显示原始数据");
    case BodyDamage::too_large: return codec::gbk("gzip 响应体解压后超过上限，显示原始数据");
  }
  // Reached only for a value outside the enumerators.
  return {};
}

Bytes gzip_or_body(app::GzipService* gzip, Bytes&& body, BodyDamage* damage) {
  app::GzipService::Outcome outcome = app::GzipService::Outcome::not_gzip;
  Bytes decoded = gunzip(gzip, body, &outcome);
  if (damage) {
    using Outcome = app::GzipService::Outcome;
    *damage = outcome == Outcome::over_limit                      ? BodyDamage::too_large
              : outcome == Outcome::damaged && decoded.empty()   ? BodyDamage::undecodable
              : outcome == Outcome::damaged                      ? BodyDamage::partial
                                                                 : BodyDamage::none;
  }
  // Handing the arrived body back costs nothing; a copy of a large one would double its memory.
  return decoded.empty() ? std::move(body) : std::move(decoded);
}

Bytes 网页_访问(Text& url, const AccessArgs& args) {
  const int method = args.method.value_or(0);
  const Text verb = method_text(method);
  if (!contains(url, "http://") && !contains(url, "https://")) url = "http://" + url;
  const bool secure = ascii_lower(url.substr(0, 8)) == "https://";

  Text local_headers;
  Text& block = args.headers ? *args.headers : local_headers;

  Text agent;
  if (contains_nocase(block, "User-Agent:")) {
    agent = trim_blanks(text_between(block + "\r\n", "User-Agent:", "\r\n"));
    if (agent.empty()) agent = header_value(block);
  } else {
    agent = kDefaultUserAgent;
  }

  const Text host = url_host(url);
  // An address such as "a.com:" reads as port 0, which becomes 80 or 443 here.
  int port = url_port(url);
  // Port 0 asks the Internet client for the scheme's own port.
  if (port == 0) port = secure ? 443 : 80;
  // Also rejects the capped values above 65535 that url_port can return.
  if (host.empty() || port < 0 || port > 65535) {
    if (args.report) args.report->failure = {Failure::bad_address, {}};
    return {};
  }

  // Complete the header block with the defaults the Internet client always sent.
  if (block.empty()) {
    block = "Accept: */*";
  } else if (!contains(block, "Accept:")) {
    block += "\r\nAccept: */*";
  }
  if (!contains(block, "Accept-Language:")) block += "\r\nAccept-Language: zh-cn";
  if (!contains(block, "Content-Type:")) block += "\r\nContent-Type: application/x-www-form-urlencoded";
  const Text cookie = args.cookie ? *args.cookie : Text();
  // A cookie text already starting with "Cookie:" is appended as a line of its own. Any other
  // cookie text gets the header name put in front.
  if (!cookie.empty()) block += contains(cookie, "Cookie:") ? "\r\n" + cookie : "\r\nCookie: " + cookie;

  Transfer t;
  t.method = verb;
  t.url = Text(secure ? "https://" : "http://") + host + ":" + std::to_string(port) + url_path(url);
  t.header_lines = header_lines_for_transfer(block);
  t.user_agent = agent;
  t.proxy = args.proxy ? *args.proxy : Text();
  t.follow_redirects = !args.no_redirect;
  // A secure request follows redirects only to https.
  t.redirects_https_only = secure;
  t.insecure = args.insecure;
  t.limits = args.limits;
  t.cancel = args.cancel;

  Bytes local_upload;
  Bytes& upload = args.upload_body ? *args.upload_body : local_upload;
  // Every method other than GET sends the body. post_data fills the caller's upload buffer only
  // when that buffer is empty.
  if (method != 0) {
    if (upload.empty() && args.post_data) upload.assign(args.post_data->begin(), args.post_data->end());
    t.send_body = true;
    t.body = &upload;
  }

  t.http2 = args.http2;
  // Returns before anything is sent, so no cookies or headers are reported.
  if (args.describe_only) {
    *args.describe_only = describe_transfer(t);
    return {};
  }

  TransferResult r = perform_transfer(t);
  // The failure is reported even when the exchange failed, before the body is dropped.
  if (args.report) args.report->failure = r.failure;
  if (!r.answered) return {};

  // Rewrites every letter case of "Set-Cookie" to this exact spelling, because collect_set_cookies
  // matches case exactly.
  const Text raw = replace_pairs(r.raw_headers, {{"Set-Cookie", "Set-Cookie"}});
  if (args.returned_headers) *args.returned_headers = raw;
  Text collected = collect_set_cookies(raw);
  if (args.cookie) {
    // merge_cookies also strips blanks from collected. Its merged result becomes both the cookie
    // and the returned cookie.
    merge_cookies(*args.cookie, collected);
    collected = *args.cookie;
  }
  if (args.returned_cookie) *args.returned_cookie = collected;

  // Damage is recorded only when a report is supplied. Without a gzip request, the body returns as
  // it arrived.
  if (asks_for_gzip(block)) return gzip_or_body(args.gzip, std::move(r.body), args.report ? &args.report->damage : nullptr);
  return std::move(r.body);
}

}  // namespace http
