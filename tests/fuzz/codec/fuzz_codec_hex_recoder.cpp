// The page's hexadecimal lines: the recoder, written in pieces of any size, against the chain of
// whole buffers it replaces.
#include <cstdlib>

#include "codec/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the direction and the piece size.
  const auto direction = data[0] & 1 ? codec::HexRecoder::Direction::Utf16ToUtf8 : codec::HexRecoder::Direction::Utf8ToUtf16;
  const size_t room = codec::HexRecoder::kMinRoom + (data[0] >> 1);
  const Text hex(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Bytes bytes = codec::hex_to_bytes(hex);
  const Text expected = direction == codec::HexRecoder::Direction::Utf16ToUtf8
                            ? codec::bytes_to_hex(codec::utf16_to_utf8(bytes))
                            : codec::bytes_to_hex(codec::utf8_to_utf16(bytes));
  codec::HexRecoder recoder(hex, direction);
  Text got;
  char piece[256];
  while (const size_t n = recoder.write(piece, room)) got.append(piece, n);
  if (got != expected || got.size() > recoder.size_bound()) std::abort();
  return 0;
}
