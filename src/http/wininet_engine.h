#pragma once
// The first request engine: one request with the Internet-client defaults (Accept, Accept-Language,
// Content-Type), no body on GET, cookies merged with the sent ones, gzip undone when asked for.
#include <atomic>
#include <optional>

#include "codec/types.h"
#include "http/curl_transfer.h"

namespace app {
class GzipService;
}

namespace http {

// What became of a gzip body the request asked for.
enum class BodyDamage {
  none,
  partial,      // damaged (broken checksum, cut short): what could be decoded is returned
  undecodable,  // starts as gzip but nothing decodes: the body is returned as it came
  too_large,    // decodes past the decoder's cap: the body is returned as it came
};

// What an engine tells its caller besides the body.
struct EngineReport {
  TransferFailure failure;  // why the exchange did not complete, when it did not
  BodyDamage damage = BodyDamage::none;
};

// The status-line note for a damaged body (GBK); empty for none.
Text damage_message(BodyDamage damage);

// The optional parameters in the engine's order; a null pointer is a parameter not supplied.
struct AccessArgs {
  std::optional<int> method;        // 0 GET … 7 CONNECT; other values send GET
  const Text* post_data = nullptr;  // body text (never sent with GET)
  Text* cookie = nullptr;           // in/out: when supplied, receives the merged cookies
  Text* returned_cookie = nullptr;  // out: cookies collected from the response (merged when cookie supplied)
  Text* headers = nullptr;          // in/out: request header block, completed with the defaults
  Text* returned_headers = nullptr; // out: raw response header block, status line first
  bool no_redirect = false;
  Bytes* upload_body = nullptr;     // in/out: body bytes; filled from post_data when empty (not for GET)
  const Text* proxy = nullptr;      // "host:port"; empty: direct

  bool insecure = false;                      // accept certificates that do not verify
  bool http2 = false;                         // send over HTTP/2
  WireRequest* describe_only = nullptr;       // when set: receives the exchange, nothing is sent
  TransferLimits limits;                      // deadline and body size of the whole exchange
  app::GzipService* gzip = nullptr;           // null: the process-wide decoder
  const std::atomic<bool>* cancel = nullptr;  // set to abort the transfer
  EngineReport* report = nullptr;             // out: failure and body damage
};

Bytes 网页_访问(Text& url, const AccessArgs& args = {});

// The method text of an index; values outside 0…7 give "GET".
Text method_text(int index);
// The gzip markers both engines look for in the completed header block.
bool asks_for_gzip(const Text& header_block);
// decompress of the gzip service; the body as it came when that gives nothing. damage, when given,
// says whether the body was damaged gzip.
Bytes gzip_or_body(app::GzipService* gzip, Bytes&& body, BodyDamage* damage = nullptr);

}  // namespace http
