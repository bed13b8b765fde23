// Hexadecimal: any text to bytes, and bytes through hex and back.
#include <cstdlib>

#include "codec/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text(reinterpret_cast<const char*>(data), size);
  const Bytes decoded = codec::hex_to_bytes(text);
  if (decoded.size() != (size + 1) / 2) std::abort();
  (void)codec::hex_value(text);
  const Bytes bytes(data, data + size);
  if (codec::hex_to_bytes(codec::bytes_to_hex(bytes)) != bytes) std::abort();
  return 0;
}
