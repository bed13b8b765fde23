// Raw response headers through the cookie collection, and two cookie texts through the merge.
#include <cstddef>
#include <cstdint>

#include "http/url_cookie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text all(reinterpret_cast<const char*>(data), size);
  const Text collected = http::collect_set_cookies(all);
  const size_t cut = all.find('\n');
  Text old_cookies = cut == Text::npos ? all : all.substr(0, cut);
  Text new_cookies = cut == Text::npos ? collected : all.substr(cut + 1);
  const Text merged = http::merge_cookies(old_cookies, new_cookies);
  if (merged != old_cookies) __builtin_trap();
  http::url_host(all);
  http::url_port(all);
  http::url_path(all);
  return 0;
}
