#include "http/object_engine.h"

#include "codec/text_ops.h"
#include "http/request_assembly.h"
#include "http/url_cookie.h"
#include "http/wininet_engine.h"

namespace http {

using codec::ascii_lower;
using codec::contains;
using codec::replace_pairs;
using codec::split;

long object_timeout_ms(std::optional<int> seconds) {
  const int t = seconds.value_or(0);
  if (t == -1) return -1;
  return t >= 1 ? static_cast<long>(t) * 1000L : 15000L;
}

TransferLimits object_limits(const ObjectArgs& args, uint64_t default_max_body) {
  if (args.limits) return *args.limits;
  TransferLimits limits;
  limits.max_body = default_max_body;
  // Resolve, connect, send and receive each have the time-out, so the whole exchange has four.
  const long phase = object_timeout_ms(args.timeout);
  if (phase > 0) limits.deadline_ms = 4LL * phase;
  return limits;
}

Bytes 网页_访问_对象(Text& url, const ObjectArgs& args) {
  if (!contains(url, "http://") && !contains(url, "https://")) url = "http://" + url;
  const Text verb = method_text(args.method.value_or(0));

  Transfer t;
  t.method = verb;
  t.url = url;
  t.easy = args.request_object;
  const long limit = object_timeout_ms(args.timeout);
  if (limit < 0) {
    // The request component's own limits: a minute to connect, half a minute per send or receive.
    t.connect_timeout_ms = 60000;
    t.idle_timeout_ms = 30000;
  } else {
    t.connect_timeout_ms = limit;
    t.idle_timeout_ms = limit;
  }
  const Text proxy = args.proxy ? *args.proxy : Text();
  const Text user = args.proxy_user ? *args.proxy_user : Text();
  const Text password = args.proxy_password ? *args.proxy_password : Text();
  if (!proxy.empty()) {
    t.proxy = proxy;
    if (!user.empty()) {
      if (args.credential_kind.value_or(1) == 0) {
        t.server_user = user;
        t.server_password = password;
      } else {
        t.proxy_user = user;
        t.proxy_password = password;
      }
    }
  }
  t.follow_redirects = !args.no_redirect;
  // A secure request never drops to plain http on a redirect.
  t.redirects_https_only = ascii_lower(url.substr(0, 8)) == "https://";
  t.insecure = args.insecure;
  t.limits = object_limits(args, TransferLimits::kDefaultMaxBody);
  t.cancel = args.cancel;

  Text local_headers;
  Text& block = args.headers ? *args.headers : local_headers;
  if (block.empty()) {
    block = "Accept: */*";
  } else if (!contains(block, "Accept:")) {
    block += "\r\nAccept: */*";
  }
  if (!contains(block, "Referer:")) block += "\r\nReferer: http://" + url_host(url);
  if (!contains(block, "Accept-Language:")) block += "\r\nAccept-Language: zh-cn";
  if (!contains(block, "User-Agent:")) block += Text("\r\nUser-Agent: ") + kDefaultUserAgent;
  if (!contains(block, "Content-Type:")) block += "\r\nContent-Type: application/x-www-form-urlencoded";

  // Each header is set by name and value, as the component's SetRequestHeader took them.
  Text local_cookie;
  Text& cookie = args.cookie ? *args.cookie : local_cookie;
  auto set_header = [&](const Text& name, const Text& value) {
    if (name.empty()) return;  // the component refuses a header without a name
    t.header_lines.push_back(value.empty() ? name + ";" : name + ": " + value);
  };
  if (!cookie.empty()) set_header("Cookie", cookie);
  if (!contains(block, "\r\n")) {
    set_header(header_name(block), header_value(block));
  } else {
    for (const Text& line : split(block, "\r\n"))
      if (!line.empty()) set_header(header_name(line), header_value(line));
  }

  Bytes text_body;
  if (args.upload_body && !args.upload_body->empty()) {
    t.body = args.upload_body;
  } else {
    if (args.post_data) text_body.assign(args.post_data->begin(), args.post_data->end());
    t.body = &text_body;
  }
  // The component sends its body with every method; an empty one adds nothing to a GET.
  t.send_body = !(t.body->empty() && verb == "GET");

  t.http2 = args.http2;
  if (args.describe_only) {
    *args.describe_only = describe_transfer(t);
    return {};
  }

  TransferResult r = perform_transfer(t);
  if (args.report) args.report->failure = r.failure;

  // The component's header text: the header lines without the status line.
  Text lines;
  bool first = true;
  for (const Text& line : split(r.raw_headers, "\r\n")) {
    if (first) {
      first = false;
      continue;
    }
    if (!line.empty()) lines += line + "\r\n";
  }
  lines = replace_pairs(lines, {{"Set-Cookie", "Set-Cookie"}});
  if (args.returned_headers) *args.returned_headers = lines;
  if (args.status) *args.status = r.status;
  Text returned = collect_set_cookies(lines);
  merge_cookies(cookie, returned);
  if (args.returned_cookie) *args.returned_cookie = returned;

  if (asks_for_gzip(block)) return gzip_or_body(args.gzip, std::move(r.body), args.report ? &args.report->damage : nullptr);
  return std::move(r.body);
}

Text 网页_访问_对象_文本(Text& url, const ObjectArgs& args) {
  ObjectArgs fetch = args;
  fetch.limits = object_limits(args, kFetchMaxBody);
  const Bytes body = 网页_访问_对象(url, fetch);
  Text text(body.begin(), body.end());
  const size_t zero = text.find('\0');
  if (zero != Text::npos) text.resize(zero);
  return text;
}

}  // namespace http
