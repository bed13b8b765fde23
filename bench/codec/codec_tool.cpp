// Runs one codec over a file and writes the result to standard output, so that run.sh can time it
// exactly as it times the command-line peers. Like them it works through the file in blocks (cut
// where the codec's input may be cut: whole Base64 groups, whole hex pairs, whole characters, whole
// "%XX" escapes), calling our codec function once per block.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

#include "codec/codecs.h"
#include "codec/gbk_walk.h"

namespace {

constexpr size_t kBlock = 3u << 20;  // a multiple of 3, 4 and 2

// How much of buf[0, n) may be handed to the codec now; the rest waits for more input.
size_t cut(const std::string& op, const char* buf, size_t n, bool at_end) {
  if (at_end) return n;
  if (op == "base64-encode") return n / 3 * 3;
  if (op == "base64-decode") return n / 4 * 4;
  if (op == "hex-decode") return n / 2 * 2;
  if (op == "gbk-to-utf8" || op == "url-encode") {
    // Whole characters: a byte below 0x30 (a blank, a line end, most punctuation) is never part of
    // a multi-byte character, so the block is cut right after the last one.
    for (size_t i = n; i > 0; --i)
      if (static_cast<unsigned char>(buf[i - 1]) < 0x30) return i;
    // No such byte: walked while a four-byte sequence would still fit, so none is cut.
    const std::string_view text(buf, n);
    size_t i = 0;
    while (i + 4 <= n) i += codec::char_length(text, i);
    return i;
  }
  if (op == "utf8-to-gbk") {
    size_t i = n;
    while (i > 0 && (static_cast<unsigned char>(buf[i - 1]) & 0xC0) == 0x80) --i;
    return i > 0 ? i - 1 : 0;  // the lead byte before the continuation bytes may be incomplete
  }
  if (op == "url-decode") {
    size_t i = n;
    for (size_t k = 1; k <= 2 && k <= n; ++k)
      if (buf[n - k] == '%') i = n - k;
    return i;
  }
  return n;
}

std::string to_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Reads the file block by block into buf (Bytes or Text, whichever the codec takes), hands each cut
// to fn and writes what it returns.
template <class Buffer, class Fn>
void stream(FILE* f, const std::string& op, Fn fn) {
  Buffer buf;
  size_t keep = 0;
  for (;;) {
    buf.resize(keep + kBlock);
    const size_t got = std::fread(buf.data() + keep, 1, kBlock, f);
    const bool at_end = got < kBlock;
    const size_t total = keep + got;
    const size_t n = cut(op, reinterpret_cast<const char*>(buf.data()), total, at_end);
    const Buffer rest(buf.begin() + static_cast<std::ptrdiff_t>(n), buf.begin() + static_cast<std::ptrdiff_t>(total));
    buf.resize(n);
    const std::string out = fn(buf);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (at_end) break;
    std::copy(rest.begin(), rest.end(), buf.begin());
    keep = rest.size();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: bench_codec_tool OPERATION FILE\n", stderr);
    return 2;
  }
  // Keep freed blocks for the next round instead of returning them to the system each time, so the
  // measurement is of the codec and not of page faults on fresh memory.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  const std::string op = argv[1];
  FILE* f = std::fopen(argv[2], "rb");
  if (!f) return 1;
  if (op == "base64-encode") {
    stream<Bytes>(f, op, [](const Bytes& b) { return codec::base64_encode(b); });
  } else if (op == "hex-encode") {
    stream<Bytes>(f, op, [](const Bytes& b) { return codec::bytes_to_hex(b); });
  } else if (op == "base64-decode") {
    stream<Text>(f, op, [](const Text& t) { return to_string(codec::base64_decode(t, false)); });
  } else if (op == "hex-decode") {
    stream<Text>(f, op, [](const Text& t) { return to_string(codec::hex_to_bytes(t)); });
  } else if (op == "gbk-to-utf8") {
    stream<Text>(f, op, [](const Text& t) { return codec::gbk_to_utf8(t); });
  } else if (op == "utf8-to-gbk") {
    stream<Text>(f, op, [](const Text& t) { return codec::utf8_to_gbk(t); });
  } else if (op == "url-encode") {
    stream<Text>(f, op, [](const Text& t) { return codec::url_encode(t, true, false); });
  } else if (op == "url-decode") {
    stream<Text>(f, op, [](const Text& t) { return codec::url_decode(t, false); });
  } else {
    std::fputs("unknown operation\n", stderr);
    return 2;
  }
  std::fclose(f);
  return 0;
}
