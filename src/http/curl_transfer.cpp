#include "http/curl_transfer.h"

#include <curl/curl.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <chrono>
#include <mutex>

#include "codec/gbk_walk.h"
#include "codec/text_ops.h"

namespace http {

using codec::ascii_lower;
using codec::contains;
using codec::leading_number;
using codec::split;
using codec::trim_blanks;

namespace {

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  TransferResult* result;
  const Transfer* transfer;
  std::chrono::steady_clock::time_point last_progress;
  curl_off_t last_down = -1, last_up = -1;
  bool timed_out = false;
};

// Room for a body of known size. Big bodies ask for huge pages: taking a fault for every 4 KiB page
// costs more than the copy itself.
void reserve_body(Bytes& body, size_t size) {
  body.reserve(size);
#ifdef __linux__
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (size >= 2 * kHuge) {
    const uintptr_t start = (reinterpret_cast<uintptr_t>(body.data()) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(body.data()) + body.capacity()) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
#endif
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  sink->result->body.insert(sink->result->body.end(), bytes, bytes + n);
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
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Knowing the size up front spares the body's growing copies on big downloads.
  if (line.size() > 15 && ascii_lower(line.substr(0, 15)) == "content-length:" && sink->result->body.empty()) {
    const long long size = leading_number(trim_blanks(line.substr(15)));
    if (size > 0) reserve_body(sink->result->body, static_cast<size_t>(std::min<long long>(size, 1LL << 30)));
  }
  sink->result->raw_headers.append(line);
  sink->result->raw_headers += "\r\n";
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* sink = static_cast<Sink*>(user);
  const Transfer& t = *sink->transfer;
  if (t.cancel && t.cancel->load()) return 1;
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

}  // namespace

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

TransferResult perform_transfer(const Transfer& t) {
  global_init_once();
  TransferResult result;
  CURL* easy = static_cast<CURL*>(t.easy);
  const bool own = easy == nullptr;
  if (own) easy = curl_easy_init();
  else curl_easy_reset(easy);
  if (!easy) {
    result.error = "cannot create a transfer";
    return result;
  }

  Sink sink{&result, &t, std::chrono::steady_clock::now()};
  curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, t.redirects_https_only ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, t.follow_redirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, t.connect_timeout_ms);
  curl_easy_setopt(easy, CURLOPT_PROXY, t.proxy.empty() ? "" : proxy_url(t.proxy).c_str());
  if (!t.proxy.empty() && !t.proxy_user.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, t.proxy_user.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, t.proxy_password.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }
  if (!t.server_user.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, t.server_user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, t.server_password.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
  }
  if (t.insecure) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (!t.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, t.user_agent.c_str());

  const bool has_body = t.send_body && t.body;
  if (t.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (has_body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body->empty() ? "" : reinterpret_cast<const char*>(t.body->data()));
    if (t.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t.method.c_str());
  } else if (t.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t.method.c_str());
  }

  curl_slist* list = nullptr;
  bool has_expect = false;
  for (const Text& line : t.header_lines) {
    if (ascii_lower(line).rfind("expect", 0) == 0) has_expect = true;
    list = curl_slist_append(list, line.c_str());
  }
  // The block goes out as it was completed: no "Expect: 100-continue" of curl's own.
  if (!has_expect) list = curl_slist_append(list, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  const CURLcode rc = curl_easy_perform(easy);
  if (rc != CURLE_OK) result.error = sink.timed_out ? "timed out" : curl_easy_strerror(rc);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  result.status = static_cast<int>(status);
  curl_slist_free_all(list);
  if (own) curl_easy_cleanup(easy);
  else curl_easy_reset(easy);
  return result;
}

}  // namespace http
