#pragma once
// The object request engine: one HTTP(S) request with the browser-like defaults of the request
// component it stands in for (Referer, User-Agent, time-outs), every header set one by one, a text
// body sent with every method, and the status code reported. Runs over libcurl, one easy handle
// per call, on the calling thread.
#include <atomic>
#include <optional>

#include "codec/types.h"
#include "http/wininet_engine.h"

namespace app {
class GzipService;
}

namespace http {

// The optional parameters, in the engine's parameter order. A pointer left null is a parameter
// that was not supplied; in/out and out parameters are written through their pointers.
struct ObjectArgs {
  std::optional<int> method;           // 0 GET … 7 CONNECT; other values send GET
  const Text* post_data = nullptr;     // body text (sent with every method, GET included)
  Text* cookie = nullptr;              // in/out: the cookies to send, afterwards merged with the received
  Text* returned_cookie = nullptr;     // out: the cookies this response set, blanks removed
  Text* headers = nullptr;             // in/out: request header block, completed with the defaults
  Text* returned_headers = nullptr;    // out: the response's header lines, CR LF separated
  int* status = nullptr;               // out: HTTP status code (0 when there was no answer)
  bool no_redirect = false;            // true: redirects are not followed
  const Bytes* upload_body = nullptr;  // body bytes sent instead of post_data when not empty
  const Text* proxy = nullptr;         // HTTP proxy "host:port"; empty or null: none
  std::optional<int> timeout;          // seconds; -1 keeps the transfer's own limits; < 1 or omitted: 15
  const Text* proxy_user = nullptr;
  const Text* proxy_password = nullptr;
  std::optional<int> credential_kind;  // 1 (default): credentials for the proxy; 0: for the server
  void* request_object = nullptr;      // an existing curl easy handle to use instead of a new one

  // Not parameters of the engine's form, but of this platform:
  bool insecure = false;                       // accept certificates that do not verify
  bool http2 = false;                          // send over HTTP/2
  WireRequest* describe_only = nullptr;        // when set: receives the exchange, nothing is sent
  // Deadline and body size of the whole exchange. Without them the deadline is four time-outs
  // (one per phase) and the body is held to the default limit (the text form: kFetchMaxBody).
  std::optional<TransferLimits> limits;
  app::GzipService* gzip = nullptr;            // decoder for gzip bodies; null: the process-wide one
  const std::atomic<bool>* cancel = nullptr;   // set to abort a transfer that is still running
  EngineReport* report = nullptr;              // out: failure and body damage
};

// The program's own fetches (skin sheets, the script index and scripts) go through the text form:
// none of them is anywhere near this size, so a larger answer is hostile or a mistake.
constexpr uint64_t kFetchMaxBody = uint64_t{64} << 20;

// The limit in milliseconds that a timeout argument gives every phase (resolve, connect, send,
// receive): seconds × 1000 from 1 up, 15000 below 1 or when omitted, -1 for the transfer's own limits.
long object_timeout_ms(std::optional<int> seconds);
// The limits a call runs under: the caller's, or those its time-out implies.
TransferLimits object_limits(const ObjectArgs& args, uint64_t default_max_body);

// Performs the request and returns the body (gzip-decoded when the header block asked for gzip).
// url gets "http://" in front when it holds neither "http://" nor "https://".
Bytes 网页_访问_对象(Text& url, const ObjectArgs& args = {});

// The text form: the same request, the body as text (the bytes up to the first zero byte, as GBK).
Text 网页_访问_对象_文本(Text& url, const ObjectArgs& args = {});
// Convenience for a plain GET of an address the caller does not need back.
inline Text 网页_访问_对象_文本(const Text& url) {
  Text copy = url;
  return 网页_访问_对象_文本(copy, ObjectArgs{});
}

}  // namespace http
