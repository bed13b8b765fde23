// Base64: both decoders on any input; encoding then decoding gives the bytes back.
#include <cstdlib>

#include "codec/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text text(reinterpret_cast<const char*>(data), size);
  const Bytes bytes(data, data + size);
  const Bytes loose = codec::base64_decode(text, false);
  const Bytes stripped = codec::base64_decode(text, true);
  if (stripped.size() > loose.size()) std::abort();
  (void)codec::base64_decode_fast(bytes);

  if (codec::base64_decode(codec::base64_encode(bytes), false) != bytes) std::abort();
  Bytes fast = codec::base64_encode_fast(bytes);
  if (!fast.empty()) fast.pop_back();  // the terminating zero byte
  if (codec::base64_decode_fast(fast) != bytes) std::abort();
  return 0;
}
