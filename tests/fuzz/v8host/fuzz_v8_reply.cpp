// The V8 host's reply framing on anything a child could write: fed in pieces of every size the
// input chooses, never more than one frame taken, a length over the limit refused before any
// allocation, and only well-formed replies decoded.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the size of the pieces the bytes arrive in, as recv would cut them.
  const size_t piece = 1 + data[0] % 61;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  v8host::FrameReader reader(4096);
  size_t at = 0;
  while (at < n && reader.state() == v8host::FrameReader::State::NeedMore) {
    const size_t want = reader.wanted();
    const size_t take = std::min({piece, n - at, want});
    reader.feed(bytes + at, take);
    at += take;
  }
  if (reader.taken() != at) std::abort();
  switch (reader.state()) {
    case v8host::FrameReader::State::TooLong:
      if (reader.declared() <= 4096 || reader.body().capacity() > 4096) std::abort();
      break;
    case v8host::FrameReader::State::Done: {
      if (reader.body().size() != reader.declared()) std::abort();
      v8host::Reply reply;
      if (v8host::decode_reply(reader.body(), reply) && !reply.ok && reply.line < 0) std::abort();
      break;
    }
    case v8host::FrameReader::State::NeedMore:
      if (at != n) std::abort();
      break;
  }
  // The body on its own, as a reply of any length would be decoded.
  v8host::Reply whole;
  (void)v8host::decode_reply(std::string(bytes, n), whole);
  return 0;
}
