#pragma once
// One HTTP exchange over a libcurl easy handle, shaped so both engines can say exactly what goes
// out: the method text, the header lines as given (curl adds only Host and Content-Length), the
// body or none, and what comes back: body bytes, the final response's raw header block, status.
#include <atomic>
#include <vector>

#include "codec/types.h"

namespace http {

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
  bool insecure = false;
  const std::atomic<bool>* cancel = nullptr;
  void* easy = nullptr;  // a handle of the caller's to reuse; else one is made for this call
};

struct TransferResult {
  bool answered = false;  // a response status line arrived
  Bytes body;
  Text raw_headers;  // status line and header lines of the final response, CR LF ends, closing blank line
  int status = 0;
  Text error;  // curl's reason when the exchange failed
};

TransferResult perform_transfer(const Transfer& t);

// Header block lines for the transfer: empty lines dropped (they carry no header), lines with an
// empty value marked so curl sends them rather than treating them as "remove this header".
std::vector<Text> header_lines_for_transfer(const Text& block);

}  // namespace http
