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

RunOutcome run_request(const RequestPage& page, RequestSpec& spec, app::GzipService* gzip,
                       const std::atomic<bool>* cancel) {
  assemble_request(page, spec);
  RunOutcome out;
  if (page.engine == 0) {
    AccessArgs a;
    a.method = spec.method;
    a.post_data = &spec.post_data;
    a.cookie = &spec.cookie;
    a.returned_cookie = &spec.returned_cookie;
    a.headers = &spec.headers;
    a.returned_headers = &spec.returned_headers;
    a.no_redirect = spec.no_redirect;
    a.upload_body = &spec.upload_body;
    a.proxy = &spec.proxy;
    a.insecure = page.insecure;
    a.gzip = gzip;
    a.cancel = cancel;
    a.error = &out.error;
    spec.response_body = 网页_访问(spec.url, a);
  } else {
    ObjectArgs o;
    o.method = spec.method;
    o.post_data = &spec.post_data;
    o.cookie = &spec.cookie;
    o.returned_cookie = &spec.returned_cookie;
    o.headers = &spec.headers;
    o.returned_headers = &spec.returned_headers;
    o.status = &out.status;
    o.no_redirect = spec.no_redirect;
    o.upload_body = &spec.upload_body;
    o.proxy = &spec.proxy;
    o.proxy_user = &spec.proxy_user;
    o.proxy_password = &spec.proxy_password;
    o.insecure = page.insecure;
    o.gzip = gzip;
    o.cancel = cancel;
    spec.response_body = 网页_访问_对象(spec.url, o);
    if (out.status == 0) out.error = "no answer";
  }
  if (page.picture) {
    out.show_picture = true;
    out.picture = spec.response_body;
  }
  spec.result_text = present_body(spec.response_body, page.utf8, page.usc2);
  out.result_text = spec.result_text;
  out.returned_cookie = spec.returned_cookie;
  out.returned_headers = spec.returned_headers;
  return out;
}

}  // namespace http
