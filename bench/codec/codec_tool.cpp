// Reads a file, runs one codec over it and writes the result to standard output, so that run.sh can
// time it exactly as it times the command-line peers (same input file, same output sink).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "codec/codecs.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: bench_codec_tool OPERATION FILE\n", stderr);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string op = argv[1];
  std::string out;
  if (op == "base64-encode") {
    out = codec::base64_encode(Bytes(data.begin(), data.end()));
  } else if (op == "base64-decode") {
    const Bytes b = codec::base64_decode(data, false);
    out.assign(b.begin(), b.end());
  } else if (op == "hex-encode") {
    out = codec::bytes_to_hex(Bytes(data.begin(), data.end()));
  } else if (op == "hex-decode") {
    const Bytes b = codec::hex_to_bytes(data);
    out.assign(b.begin(), b.end());
  } else if (op == "gbk-to-utf8") {
    out = codec::gbk_to_utf8(data);
  } else if (op == "utf8-to-gbk") {
    out = codec::utf8_to_gbk(data);
  } else if (op == "url-encode") {
    out = codec::url_encode(data, true, false);
  } else if (op == "url-decode") {
    out = codec::url_decode(data, false);
  } else {
    std::fputs("unknown operation\n", stderr);
    return 2;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
