/*
 * Runs or describes the page's request. Both paths call assemble_request on the record first.
 * call_engine then fills the chosen engine's argument block with pointers into the record, so the
 * engine reads and rewrites cookies, headers and body in place. After the exchange, run_request
 * turns the body into result text in one of three ways: forced UTF-8, handing over the raw bytes,
 * or decoding by the declared charset. It then copies the returned cookie and headers into the
 * outcome. The free helpers repeat the result box's conversions when a box is ticked after the
 * run.
 */
#include "http/test_run.h"

#include "codec/codecs.h"
#include "codec/escape_codecs.h"
#include "http/object_engine.h"
#include "http/wininet_engine.h"

namespace http {

using codec::replace_pairs;

Text present_body(const Bytes& body, bool utf8, bool usc2) {
  Text text(body_bytes_as_text(body));
  if (utf8) text = codec::utf8_to_gbk(text);
  if (usc2) text = codec::js_unescape(text);
  return text;
}

Text redecode_utf8(const Text& shown) { return codec::utf8_to_gbk(shown); }

Text redecode_usc2(const Text& shown) { return codec::js_unescape(shown); }

Bytes base64_image_bytes(const Text& text) {
  // Removing every backslash turns JSON-style \/ back into /, which Base64 needs.
  return codec::base64_decode(replace_pairs(text, {{"data:image/jpg;base64,", ""}, {"\\", ""}}), false);
}

namespace {

// One call of the page's engine; with describe set, nothing is sent and describe gets the exchange.
void call_engine(const RequestPage& page, RequestSpec& record, RunOutcome& out, app::GzipService* gzip,
                 const std::atomic<bool>* cancel, WireRequest* describe) {
  // Engine 0 uses AccessArgs and any other value uses the object engine. Only the object engine is
  // given the status and the proxy user and password.
  if (page.engine == 0) {
    AccessArgs a;
    a.method = record.method;
    // Pointers let the engine store merged cookies, returned headers and similar fields straight
    // back into record.
    a.post_data = &record.post_data;
    a.cookie = &record.cookie;
    a.returned_cookie = &record.returned_cookie;
    a.headers = &record.headers;
    a.returned_headers = &record.returned_headers;
    a.no_redirect = record.no_redirect;
    a.upload_body = &record.upload_body;
    a.proxy = &record.proxy;
    a.insecure = page.insecure;
    a.http2 = page.http2;
    a.describe_only = describe;
    a.limits = page.limits;
    a.gzip = gzip;
    a.cancel = cancel;
    a.report = &out.report;
    // The return value replaces record.response_body, also when only describing.
    record.response_body = 网页_访问(record.url, a);
  } else {
    ObjectArgs o;
    o.method = record.method;
    o.post_data = &record.post_data;
    o.cookie = &record.cookie;
    o.returned_cookie = &record.returned_cookie;
    o.headers = &record.headers;
    o.returned_headers = &record.returned_headers;
    o.status = &out.status;
    o.no_redirect = record.no_redirect;
    o.upload_body = &record.upload_body;
    o.proxy = &record.proxy;
    o.proxy_user = &record.proxy_user;
    o.proxy_password = &record.proxy_password;
    o.insecure = page.insecure;
    o.http2 = page.http2;
    o.describe_only = describe;
    o.limits = page.limits;
    o.gzip = gzip;
    o.cancel = cancel;
    o.report = &out.report;
    record.response_body = 网页_访问_对象(record.url, o);
  }
}

}  // namespace

WireRequest describe_request(const RequestPage& page, RequestSpec& record) {
  assemble_request(page, record);
  // Describing sends nothing, so the outcome is discarded and no gzip service or cancel flag is
  // passed.
  RunOutcome unused;
  WireRequest wire;
  call_engine(page, record, unused, nullptr, nullptr, &wire);
  return wire;
}

RunOutcome run_request(const RequestPage& page, RequestSpec& record, app::GzipService* gzip,
                       const std::atomic<bool>* cancel, bool body_as_text) {
  assemble_request(page, record);
  RunOutcome out;
  call_engine(page, record, out, gzip, cancel, nullptr);
  if (page.picture) {
    out.show_picture = true;
    // The body is copied, not moved, because the text steps below still read it.
    out.picture = record.response_body;
  }
  if (page.utf8) {
    // The box forces UTF-8; otherwise the page's own declaration decides.
    record.result_text = present_body(record.response_body, true, page.usc2);
    out.charset = {"UTF-8", CharsetSource::forced};
  } else if (body_as_text && !page.usc2 &&
             declared_body_charset(record.response_body, record.returned_headers).source == CharsetSource::fallback) {
    // No charset declared: the text is the bytes as they came, so they are handed over, not copied.
    out.charset = {};
    // The body is moved, then cleared so that record is certainly empty and not left in a
    // moved-from state.
    out.body = std::move(record.response_body);
    record.response_body.clear();
    record.result_text.clear();
    out.text_is_body = true;
  } else {
    record.result_text = decode_body_text(record.response_body, record.returned_headers, &out.charset);
    if (page.usc2) record.result_text = codec::js_unescape(record.result_text);
  }
  if (body_as_text) {
    // The caller takes the text; the record keeps neither it nor the body it was decoded from.
    out.result_text = std::move(record.result_text);
    record.result_text.clear();
    // Swapping with an empty vector also frees the capacity, which clear would keep.
    Bytes().swap(record.response_body);
  } else {
    // Without body_as_text, record keeps its text and body, and the outcome gets a copy.
    out.result_text = record.result_text;
  }
  out.returned_cookie = record.returned_cookie;
  out.returned_headers = record.returned_headers;
  return out;
}

}  // namespace http
