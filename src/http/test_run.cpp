#include "http/test_run.h"

#include "http/object_engine.h"
#include "http/page_codecs.h"
#include "http/text_ops.h"
#include "http/wininet_engine.h"

namespace http {

Text present_body(const Bytes& body, bool utf8, bool usc2) {
  Text text(body.begin(), body.end());
  const size_t zero = text.find('\0');
  if (zero != Text::npos) text.resize(zero);
  if (utf8) text = utf8_text_to_gbk(text);
  if (usc2) text = unescape_u(text);
  return text;
}

Text redecode_utf8(const Text& shown) { return utf8_text_to_gbk(shown); }

Text redecode_usc2(const Text& shown) { return unescape_u(shown); }

Bytes base64_image_bytes(const Text& text) {
  return base64_bytes(replace_pairs(text, {{"data:image/jpg;base64,", ""}, {"\\", ""}}));
}

RunOutcome run_request(const RequestPage& page, RequestSpec& record, app::GzipService* gzip,
                       const std::atomic<bool>* cancel) {
  assemble_request(page, record);
  RunOutcome out;
  if (page.engine == 0) {
    AccessArgs a;
    a.method = record.method;
    a.post_data = &record.post_data;
    a.cookie = &record.cookie;
    a.returned_cookie = &record.returned_cookie;
    a.headers = &record.headers;
    a.returned_headers = &record.returned_headers;
    a.no_redirect = record.no_redirect;
    a.upload_body = &record.upload_body;
    a.proxy = &record.proxy;
    a.insecure = page.insecure;
    a.limits = page.limits;
    a.gzip = gzip;
    a.cancel = cancel;
    a.report = &out.report;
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
    o.limits = page.limits;
    o.gzip = gzip;
    o.cancel = cancel;
    o.report = &out.report;
    record.response_body = 网页_访问_对象(record.url, o);
  }
  if (page.picture) {
    out.show_picture = true;
    out.picture = record.response_body;
  }
  record.result_text = present_body(record.response_body, page.utf8, page.usc2);
  out.result_text = record.result_text;
  out.returned_cookie = record.returned_cookie;
  out.returned_headers = record.returned_headers;
  return out;
}

}  // namespace http
