#include "http/curl_transfer.h"

#include <curl/curl.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <string>

#include "codec/gbk_walk.h"
#include "codec/qt_text.h"
#include "codec/text_ops.h"

namespace http {

using codec::ascii_lower;
using codec::contains;
using codec::contains_nocase;
using codec::leading_number;
using codec::split;
using codec::trim_blanks;

namespace {

CURLcode global_init_once() {
  static std::once_flag once;
  static CURLcode rc = CURLE_OK;
  std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return rc;
}

struct Sink {
  TransferResult* result;
  const Transfer* transfer;
  std::chrono::steady_clock::time_point last_progress;
  curl_off_t last_down = -1, last_up = -1;
  size_t declared = 0;  // Content-Length of the response being read, 0 when unknown
  bool timed_out = false;
  bool cancelled = false;
  bool over_limit = false;
  bool headers_too_large = false;
  bool out_of_memory = false;
};

// Asks for huge pages on a big buffer before anything is written into it: a fault for every 4 KiB
// page costs more than the copy itself.
void advise_huge_pages(Bytes& buffer) {
#ifdef __linux__
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (buffer.capacity() >= 2 * kHuge) {
    const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer.data()) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer.data()) + buffer.capacity()) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
#else
  (void)buffer;
#endif
}

// Makes room for needed bytes. The body holds at most four times what has arrived (and never more
// than a declared size), so a server that announces a gigabyte and sends ten bytes costs nothing;
// growing fourfold keeps a real download to a handful of copies.
void make_room(Bytes& body, size_t needed, size_t declared) {
  if (needed <= body.capacity()) return;
  size_t capacity = std::max({needed, body.capacity() * 4, size_t{64} * 1024});
  if (declared >= needed) capacity = std::min(capacity, declared);
  Bytes grown;
  grown.reserve(capacity);
  advise_huge_pages(grown);
  grown.insert(grown.end(), body.begin(), body.end());
  body.swap(grown);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  Bytes& body = sink->result->body;
  const uint64_t limit = sink->transfer->limits.max_body;
  if (limit > 0 && (body.size() > limit || n > limit - body.size())) {
    sink->over_limit = true;
    return 0;  // curl ends the transfer on a short write
  }
  try {
    make_room(body, body.size() + n, sink->declared);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    body.insert(body.end(), bytes, bytes + n);
  } catch (const std::bad_alloc&) {
    sink->out_of_memory = true;  // no exception may cross curl's C frames
    return 0;
  }
  return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  // Each response (interim answers, redirects) starts with its status line: keep only the last.
  if (line.rfind("HTTP/", 0) == 0) {
    sink->result->raw_headers.clear();
    sink->result->answered = true;
    sink->declared = 0;
  }
  if (sink->result->raw_headers.size() + n > kMaxResponseHeaderBytes) {
    sink->headers_too_large = true;
    return 0;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A declared size lets the body grow straight to its final capacity.
  if (line.size() > 15 && ascii_lower(line.substr(0, 15)) == "content-length:") {
    const long long declared = leading_number(trim_blanks(line.substr(15)));
    const uint64_t limit = sink->transfer->limits.max_body;
    if (declared > 0) sink->declared = static_cast<size_t>(limit > 0 ? std::min<uint64_t>(declared, limit) : declared);
  }
  sink->result->raw_headers.append(line);
  sink->result->raw_headers += "\r\n";
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* sink = static_cast<Sink*>(user);
  const Transfer& t = *sink->transfer;
  if (t.cancel && t.cancel->load()) {
    sink->cancelled = true;
    return 1;
  }
  const auto now = std::chrono::steady_clock::now();
  if (dlnow != sink->last_down || ulnow != sink->last_up) {
    sink->last_down = dlnow;
    sink->last_up = ulnow;
    sink->last_progress = now;
    return 0;
  }
  if (t.idle_timeout_ms > 0 &&
      std::chrono::duration_cast<std::chrono::milliseconds>(now - sink->last_progress).count() > t.idle_timeout_ms) {
    sink->timed_out = true;
    return 1;
  }
  return 0;
}

Text proxy_url(const Text& proxy) { return contains(proxy, "://") ? proxy : "http://" + proxy; }

// Sets options one after another and keeps the first refusal: a transfer that is not set up as
// asked (the protocol restriction, the limits, the proxy) must not run at all.
class Options {
 public:
  explicit Options(CURL* easy) : easy_(easy) {}
  template <class Value>
  void set(CURLoption option, Value value, const char* name) {
    if (failed_) return;
    const CURLcode rc = curl_easy_setopt(easy_, option, value);
    if (rc != CURLE_OK) {
      failed_ = true;
      reason_ = std::string(name) + ": " + curl_easy_strerror(rc);
    }
  }
  bool failed() const { return failed_; }
  const std::string& reason() const { return reason_; }

 private:
  CURL* easy_;
  bool failed_ = false;
  std::string reason_;
};

#define SET(option, value) options.set(option, value, #option)

Failure classify(CURLcode rc, const Sink& sink, const std::string& detail, bool connected, bool past_deadline) {
  if (sink.over_limit) return Failure::body_limit;
  if (sink.headers_too_large) return Failure::bad_headers;
  if (sink.out_of_memory) return Failure::other;
  if (sink.cancelled) return Failure::cancelled;
  if (sink.timed_out) return Failure::silent;
  switch (rc) {
    case CURLE_OK:
      return Failure::none;
    case CURLE_URL_MALFORMAT:
      return Failure::bad_address;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Failure::connect;
    case CURLE_OPERATION_TIMEDOUT:
      if (past_deadline) return Failure::deadline;
      return connected ? Failure::silent : Failure::connect_timeout;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return Failure::reset;
    case CURLE_TOO_MANY_REDIRECTS:
      return Failure::redirect_loop;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // After a status line this is a redirect to a scheme the transfer does not allow.
      if (sink.result->answered) return Failure::redirect_refused;
      return contains(detail, "HTTP/0.9") ? Failure::bad_headers : Failure::other;
    case CURLE_WEIRD_SERVER_REPLY:
      return Failure::bad_headers;
    case CURLE_OUT_OF_MEMORY:
      // curl refuses a single header line past its own maximum this way.
      return contains_nocase(detail, "header") ? Failure::bad_headers : Failure::other;
    case CURLE_PEER_FAILED_VERIFICATION:
      return Failure::certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return Failure::tls;
    case CURLE_FILESIZE_EXCEEDED:
      return Failure::body_limit;
    case CURLE_ABORTED_BY_CALLBACK:
      return Failure::cancelled;
    default:
      return Failure::other;
  }
}

// Seconds as plain digits with a point and no trailing zeros ("300", "0.25"), whatever the locale.
Text seconds_text(long long ms) {
  Text text = std::to_string(ms / 1000);
  Text fraction = std::to_string(1000 + ms % 1000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace

TransferLimits transfer_limits_from_settings(const Text& deadline_ms, const Text& max_body) {
  TransferLimits limits;
  const Text d = trim_blanks(deadline_ms);
  if (!d.empty() && d.find_first_not_of("0123456789") == Text::npos) {
    // A tenth of a second up to a day: anything else is a typing slip, not a wish.
    limits.deadline_ms = std::clamp<long long>(leading_number(d), 100, 24LL * 3600 * 1000);
  }
  const Text m = trim_blanks(max_body);
  if (!m.empty() && m.find_first_not_of("0123456789") == Text::npos) {
    limits.max_body = static_cast<uint64_t>(std::clamp<long long>(leading_number(m), 1, 1LL << 40));
  }
  return limits;
}

Text failure_message(const TransferFailure& failure, const TransferLimits& limits) {
  const char* text = "";
  Text extra;
  switch (failure.kind) {
    case Failure::none: return {};
    case Failure::setup: text = "请求无法按要求设置"; break;
    case Failure::bad_address: text = "请求地址无效"; break;
    case Failure::connect: text = "无法连接服务器"; break;
    case Failure::connect_timeout: text = "连接服务器超时"; break;
    case Failure::silent: text = "服务器没有响应（等待数据超时）"; break;
    case Failure::deadline:
      text = "超过请求总时限";
      if (limits.deadline_ms > 0) extra = " " + seconds_text(limits.deadline_ms) + codec::gbk(" 秒");
      break;
    case Failure::reset: text = "连接被重置或提前关闭，响应不完整"; break;
    case Failure::redirect_loop: text = "重定向次数过多（重定向循环）"; break;
    case Failure::redirect_refused: text = "拒绝重定向：HTTPS 请求不会转到 HTTP 或其他协议"; break;
    case Failure::bad_headers: text = "响应头过大或不是 HTTP 响应"; break;
    case Failure::certificate: text = "证书校验失败"; break;
    case Failure::tls: text = "安全连接（TLS）建立失败"; break;
    case Failure::body_limit:
      text = "响应体超过上限";
      if (limits.max_body > 0) extra = " " + std::to_string(limits.max_body) + codec::gbk(" 字节，已停止接收");
      break;
    case Failure::cancelled: text = "请求已取消"; break;
    case Failure::other: text = "请求失败"; break;
  }
  Text message = codec::gbk(text) + extra;
  if (!failure.detail.empty()) message += codec::gbk("（") + failure.detail + codec::gbk("）");
  return message;
}

std::vector<Text> header_lines_for_transfer(const Text& block) {
  std::vector<Text> lines;
  for (Text& line : split(block, "\r\n")) {
    if (trim_blanks(line).empty()) continue;
    const size_t colon = codec::find_ascii(line, ':');
    if (colon != Text::npos && trim_blanks(std::string_view(line).substr(colon + 1)).empty()) {
      // curl drops "Name:" as an instruction; "Name;" is its way of sending an empty value.
      line = line.substr(0, colon) + ";";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

Text encode_url_bytes(const Text& url) {
  static const char kHex[] = "0123456789ABCDEF";
  Text out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

WireRequest describe_transfer(const Transfer& t) {
  WireRequest w;
  w.method = t.method;
  w.url = encode_url_bytes(t.url);
  // The engine names the scheme's own port; code written for people leaves it out, as the Host
  // header does.
  for (const char* port : {"http://", "https://"}) {
    const Text scheme = port;
    const Text own = scheme == "http://" ? ":80" : ":443";
    if (ascii_lower(w.url.substr(0, scheme.size())) != scheme) continue;
    const size_t slash = w.url.find('/', scheme.size());
    const size_t end = slash == Text::npos ? w.url.size() : slash;
    if (end >= own.size() && w.url.compare(end - own.size(), own.size(), own) == 0) w.url.erase(end - own.size(), own.size());
  }
  bool agent = false;
  for (const Text& line : t.header_lines) {
    if (ascii_lower(line) == "expect:") continue;
    agent = agent || ascii_lower(line).rfind("user-agent:", 0) == 0;
    // curl's "Name;" form of a header with an empty value is "Name:" on the wire.
    if (!line.empty() && line.back() == ';' && line.find(':') == Text::npos) {
      w.header_lines.push_back(line.substr(0, line.size() - 1) + ":");
    } else {
      w.header_lines.push_back(line);
    }
  }
  if (!agent && !t.user_agent.empty()) w.header_lines.push_back("User-Agent: " + t.user_agent);
  w.has_body = t.send_body && t.body && t.method != "HEAD";
  if (w.has_body) w.body = *t.body;
  w.proxy = t.proxy;
  w.proxy_user = t.proxy_user;
  w.proxy_password = t.proxy_password;
  w.server_user = t.server_user;
  w.server_password = t.server_password;
  w.follow_redirects = t.follow_redirects;
  w.insecure = t.insecure;
  w.http2 = t.http2;
  return w;
}

TransferResult perform_transfer(const Transfer& t) {
  TransferResult result;
  if (const CURLcode rc = global_init_once(); rc != CURLE_OK) {
    result.failure = {Failure::setup, curl_easy_strerror(rc)};
    return result;
  }
  CURL* easy = static_cast<CURL*>(t.easy);
  const bool own = easy == nullptr;
  if (own) easy = curl_easy_init();
  else curl_easy_reset(easy);
  if (!easy) {
    result.failure = {Failure::setup, "cannot create a transfer"};
    return result;
  }

  char error_buffer[CURL_ERROR_SIZE] = {};
  const Text proxy = t.proxy.empty() ? Text() : proxy_url(t.proxy);
  Sink sink{&result, &t, std::chrono::steady_clock::now()};
  Options options(easy);
  SET(CURLOPT_ERRORBUFFER, error_buffer);
  const Text url = encode_url_bytes(t.url);
  SET(CURLOPT_URL, url.c_str());
  SET(CURLOPT_PROTOCOLS_STR, "http,https");
  SET(CURLOPT_REDIR_PROTOCOLS_STR, t.redirects_https_only ? "https" : "http,https");
  SET(CURLOPT_NOSIGNAL, 1L);
  // HTTP/2 only when asked: over TLS by ALPN (falling back to 1.1 when the server has no h2), over
  // plain http with prior knowledge, since no browser upgrades a cleartext connection.
  const bool secure = ascii_lower(t.url.substr(0, 8)) == "https://";
  const long version = !t.http2 ? CURL_HTTP_VERSION_1_1 : secure ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE;
  SET(CURLOPT_HTTP_VERSION, version);
  SET(CURLOPT_PATH_AS_IS, 1L);
  SET(CURLOPT_FOLLOWLOCATION, t.follow_redirects ? 1L : 0L);
  SET(CURLOPT_MAXREDIRS, 20L);
  SET(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  SET(CURLOPT_BUFFERSIZE, 512L * 1024L);
  SET(CURLOPT_WRITEFUNCTION, on_body);
  SET(CURLOPT_WRITEDATA, &sink);
  SET(CURLOPT_HEADERFUNCTION, on_header);
  SET(CURLOPT_HEADERDATA, &sink);
  SET(CURLOPT_NOPROGRESS, 0L);
  SET(CURLOPT_XFERINFOFUNCTION, on_progress);
  SET(CURLOPT_XFERINFODATA, &sink);
  SET(CURLOPT_CONNECTTIMEOUT_MS, t.connect_timeout_ms);
  SET(CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<long long>(t.limits.deadline_ms, 0x7fffffffLL)));
  if (t.limits.max_body > 0 && t.method != "HEAD") {
    // A declared length past the limit ends the transfer before any of the body is read.
    SET(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<uint64_t>(t.limits.max_body, INT64_MAX)));
  }
  SET(CURLOPT_PROXY, proxy.c_str());
  if (!t.proxy.empty() && !t.proxy_user.empty()) {
    SET(CURLOPT_PROXYUSERNAME, t.proxy_user.c_str());
    SET(CURLOPT_PROXYPASSWORD, t.proxy_password.c_str());
    SET(CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }
  if (!t.server_user.empty()) {
    SET(CURLOPT_USERNAME, t.server_user.c_str());
    SET(CURLOPT_PASSWORD, t.server_password.c_str());
    SET(CURLOPT_HTTPAUTH, CURLAUTH_ANY);
  }
  if (t.insecure) {
    SET(CURLOPT_SSL_VERIFYPEER, 0L);
    SET(CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (!t.user_agent.empty()) SET(CURLOPT_USERAGENT, t.user_agent.c_str());

  const bool has_body = t.send_body && t.body;
  if (t.method == "HEAD") {
    SET(CURLOPT_NOBODY, 1L);
  } else if (has_body) {
    SET(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body->size()));
    SET(CURLOPT_POSTFIELDS, t.body->empty() ? "" : reinterpret_cast<const char*>(t.body->data()));
    if (t.method != "POST") SET(CURLOPT_CUSTOMREQUEST, t.method.c_str());
  } else if (t.method == "GET") {
    SET(CURLOPT_HTTPGET, 1L);
  } else {
    SET(CURLOPT_CUSTOMREQUEST, t.method.c_str());
  }

  curl_slist* list = nullptr;
  bool list_failed = false;
  bool has_expect = false;
  auto append = [&](const char* line) {
    if (list_failed) return;
    curl_slist* longer = curl_slist_append(list, line);
    if (!longer) list_failed = true;  // the list so far stays valid and is freed below
    else list = longer;
  };
  for (const Text& line : t.header_lines) {
    if (ascii_lower(line).rfind("expect", 0) == 0) has_expect = true;
    append(line.c_str());
  }
  // The block goes out as it was completed: no "Expect: 100-continue" of curl's own.
  if (!has_expect) append("Expect:");
  SET(CURLOPT_HTTPHEADER, list);

  if (options.failed()) {
    result.failure = {Failure::setup, options.reason()};
  } else if (list_failed) {
    result.failure = {Failure::setup, "cannot build the header list"};
  } else {
    const auto started = std::chrono::steady_clock::now();
    const CURLcode rc = curl_easy_perform(easy);
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const std::string detail = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));
    curl_off_t connect_time = 0;
    const bool connected = curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time) == CURLE_OK &&
                           connect_time > 0;
    // curl's clock and ours tick apart by a little: a time-out this close to the deadline is it.
    const bool past_deadline = t.limits.deadline_ms > 0 && elapsed + 10.0 >= static_cast<double>(t.limits.deadline_ms);
    const Failure kind = classify(rc, sink, detail, connected, past_deadline);
    if (kind != Failure::none) {
      // Our own stops leave curl with a generic "write error": say nothing more than the kind does.
      const bool ours = sink.over_limit || sink.headers_too_large || sink.cancelled || sink.timed_out;
      result.failure = {kind, sink.out_of_memory ? Text("not enough memory for the body") : ours ? Text() : Text(detail)};
    }
    long status = 0;
    if (const CURLcode info = curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status); info != CURLE_OK) {
      status = 0;
      if (!result.failure) result.failure = {Failure::other, curl_easy_strerror(info)};
    }
    result.status = static_cast<int>(status);
    if (!result.failure && !result.answered) result.failure = {Failure::bad_headers, "no status line"};
  }
  // The body of a transfer cut off at the limit is not an answer anyone asked for: let it go now.
  if (result.failure.kind == Failure::body_limit) Bytes().swap(result.body);
  curl_slist_free_all(list);
  if (own) curl_easy_cleanup(easy);
  else curl_easy_reset(easy);
  return result;
}

#undef SET

}  // namespace http
