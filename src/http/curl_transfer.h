#pragma once
// One HTTP exchange over a libcurl easy handle, shaped so both engines can say exactly what goes
// out: the method text, the header lines as given (curl adds only Host and Content-Length), the
// body or none, and what comes back: body bytes, the final response's raw header block, status.
#include <atomic>
#include <cstdint>
#include <vector>

#include "codec/types.h"

namespace http {

// Every transfer ends by these at the latest, so a server that drips bytes or never stops sending
// cannot hold a run or fill memory.
struct TransferLimits {
  static constexpr long long kDefaultDeadlineMs = 300000;  // five minutes for the whole exchange
  static constexpr uint64_t kDefaultMaxBody = uint64_t{1} << 30;
  long long deadline_ms = kDefaultDeadlineMs;  // whole transfer, redirects included; 0: none
  uint64_t max_body = kDefaultMaxBody;         // bytes of body; 0: none
};

// Limits from the [Http] settings' texts (DeadlineMs, MaxBodyBytes), each clamped to a sane range;
// an empty or unreadable text keeps the default.
TransferLimits transfer_limits_from_settings(const Text& deadline_ms, const Text& max_body);

// Why a transfer ended without a complete answer.
enum class Failure {
  none,
  setup,             // an option the transfer needs was refused
  bad_address,       // the address names no host or port that can be asked
  connect,           // no connection: refused, unreachable, unknown host
  connect_timeout,   // the connection was not made in time
  silent,            // connected, but nothing arrived within the idle limit
  deadline,          // the whole transfer passed its deadline
  reset,             // the connection was reset or closed before the answer was complete
  redirect_loop,     // more redirects than any real site needs
  redirect_refused,  // a redirect to a scheme that is not allowed (a secure request to plain http)
  bad_headers,       // response headers too large, or no HTTP answer at all
  certificate,       // the server's certificate did not verify
  tls,               // the secure channel could not be set up
  body_limit,        // the body would pass the limit
  cancelled,         // the caller asked to stop
  other,
};

struct TransferFailure {
  Failure kind = Failure::none;
  Text detail;  // curl's own words, for the curious
  explicit operator bool() const { return kind != Failure::none; }
};

// The message the window and the command line show for a failure (GBK), with the detail after it.
Text failure_message(const TransferFailure& failure, const TransferLimits& limits = {});

struct Transfer {
  Text method = "GET";
  Text url;                       // with scheme
  std::vector<Text> header_lines;  // "Name:value" lines, sent in this order
  Text user_agent;                 // sent as "User-Agent: …" when not empty (for blocks without one)
  bool send_body = false;
  const Bytes* body = nullptr;
  Text proxy;  // "host:port"; empty: direct, whatever the environment says
  Text proxy_user, proxy_password;
  Text server_user, server_password;
  bool follow_redirects = true;
  bool redirects_https_only = false;  // a secure request never follows a redirect to plain http
  long connect_timeout_ms = 60000;    // 0: no limit
  long idle_timeout_ms = 30000;       // longest wait for the next byte in either direction; 0: no limit
  TransferLimits limits;
  bool insecure = false;
  bool http2 = false;  // HTTP/2: negotiated over TLS, with prior knowledge over plain http
  const std::atomic<bool>* cancel = nullptr;
  void* easy = nullptr;  // a handle of the caller's to reuse; else one is made for this call
};

// A response header block larger than this is refused: no real server sends one, and a hostile one
// could otherwise send header lines without end.
constexpr size_t kMaxResponseHeaderBytes = 256 * 1024;

struct TransferResult {
  bool answered = false;  // a response status line arrived
  Bytes body;             // what arrived (emptied when the body passed the limit)
  Text raw_headers;  // status line and header lines of the final response, CR LF ends, closing blank line
  int status = 0;
  TransferFailure failure;
};

TransferResult perform_transfer(const Transfer& t);

// What one exchange puts on the wire, so generated code in another language can repeat it: the
// header lines exactly as curl gets them (User-Agent included), plus the Host and Content-Length
// that every client adds itself.
struct WireRequest {
  Text method;
  Text url;                       // as sent: bytes outside ASCII percent-encoded
  std::vector<Text> header_lines;  // "Name: value" (an empty value as "Name:"), in sending order
  bool has_body = false;
  Bytes body;
  Text proxy, proxy_user, proxy_password;
  Text server_user, server_password;
  bool follow_redirects = true;
  bool insecure = false;
  bool http2 = false;
};
WireRequest describe_transfer(const Transfer& t);

// The address as it goes out: bytes outside printable ASCII (GBK or UTF-8 characters, blanks,
// controls) become %XX, as browsers send them; what is already escaped stays.
Text encode_url_bytes(const Text& url);

// Header block lines for the transfer: empty lines dropped (they carry no header), lines with an
// empty value marked so curl sends them rather than treating them as "remove this header".
std::vector<Text> header_lines_for_transfer(const Text& block);

}  // namespace http
