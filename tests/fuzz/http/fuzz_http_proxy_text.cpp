// Any proxy text; the address, user and password are pieces of it in order.
#include <cstddef>
#include <cstdint>

#include "http/request_assembly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text(reinterpret_cast<const char*>(data), size);
  const http::ProxyParts p = http::parse_proxy_text(text);
  if (p.address.size() + p.user.size() + p.password.size() > text.size()) __builtin_trap();
  http::tidy_header_block(text);
  return 0;
}
