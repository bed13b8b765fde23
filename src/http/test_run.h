#pragma once
// The test run's work, apart from the window: assemble the record, call the chosen engine and
// decode the body as the page's check boxes ask. The page runs it on a worker thread; the command
// line runs it directly.
#include <atomic>
#include <string_view>

#include "codec/types.h"
#include "http/request_assembly.h"
#include "http/body_charset.h"
#include "http/curl_transfer.h"
#include "http/request_spec.h"
#include "http/wininet_engine.h"

namespace app {
class GzipService;
}

namespace http {

struct RunOutcome {
  Text result_text;       // for 编辑框_请求结果
  Text returned_cookie;   // for 编辑框_返回Cookie
  Text returned_headers;  // for 编辑框_返回协议头
  bool show_picture = false;
  Bytes picture;          // the body, when the picture box is ticked
  int status = 0;         // the object engine's status; 0 for the other engine or no answer
  EngineReport report;    // why the exchange failed, when it did, and whether the body was damaged
  BodyCharset charset;    // what the body was decoded with
  // With body_as_text and a body that declares no charset, the text is the body's own bytes: they
  // are moved here and result_text stays empty, so a large answer is neither copied nor converted.
  Bytes body;
  bool text_is_body = false;
  // The text for the result box, wherever it is held.
  std::string_view text() const { return text_is_body ? body_bytes_as_text(body) : std::string_view(result_text); }
};

// Runs the page's request into record (which keeps what the engine does not overwrite). With
// body_as_text, a body that needs no decoding is moved into the outcome instead (see RunOutcome::body),
// a decoded text is moved to result_text, and record keeps neither the body nor the result text.
RunOutcome run_request(const RequestPage& page, RequestSpec& record, app::GzipService* gzip = nullptr,
                       const std::atomic<bool>* cancel = nullptr, bool body_as_text = false);

// What the page's run would send, without sending it: the record is assembled (upload included)
// and the chosen engine completes the header block as it would for the run.
WireRequest describe_request(const RequestPage& page, RequestSpec& record);

// The body as the result box shows it: UTF-8 converted when utf8, "\u" escapes decoded when usc2.
Text present_body(const Bytes& body, bool utf8, bool usc2);
// Re-decoding of the shown text when a box is ticked afterwards.
Text redecode_utf8(const Text& shown);
Text redecode_usc2(const Text& shown);
// Picture bytes from Base64 text, after removing "data:image/jpg;base64," and every backslash.
Bytes base64_image_bytes(const Text& text);

}  // namespace http
