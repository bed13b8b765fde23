// Fuzzes unpacking an archive from memory. An input whose first byte is odd is taken as a zip as
// it is; otherwise it describes entries (names and contents separated by zero bytes, with sizes
// and flags the harness may falsify) that the harness packs into a well-formed stored zip, so that
// hostile names and sizes reach the writing stage. Whatever happens, nothing may appear outside
// the target folder and no link may be followed.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/startup.h"

namespace fs = std::filesystem;

namespace {

std::string g_parent;  // holds only the target folder and a link that must never be followed
std::string g_target;

// The zip checksum (CRC-32, as zlib computes it), here so the harness needs nothing beyond the core.
uint32_t crc32_of(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xffff);
  put16(s, v >> 16);
}

struct Piece {
  std::string name, content;
  uint32_t size_lie = 0;  // non-zero: declared uncompressed size instead of the true one
};

// A stored (uncompressed) zip with correct checksums unless a size is falsified.
std::string stored_zip(const std::vector<Piece>& pieces) {
  std::string out, central;
  for (const Piece& p : pieces) {
    const uint32_t crc = crc32_of(p.content);
    const uint32_t size = static_cast<uint32_t>(p.content.size());
    const uint32_t declared = p.size_lie ? p.size_lie : size;
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const unsigned name_len = static_cast<unsigned>(std::min<std::size_t>(p.name.size(), 0xffff));
    out += "PK\x03\x04";
    put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
    put32(out, crc), put32(out, size), put32(out, declared);
    put16(out, name_len), put16(out, 0);
    out += p.name.substr(0, name_len);
    out += p.content;
    central += "PK\x01\x02";
    put16(central, 20), put16(central, 20), put16(central, 0), put16(central, 0), put16(central, 0), put16(central, 0);
    put32(central, crc), put32(central, size), put32(central, declared);
    put16(central, name_len), put16(central, 0), put16(central, 0), put16(central, 0), put16(central, 0);
    put32(central, 0), put32(central, offset);
    central += p.name.substr(0, name_len);
  }
  const uint32_t central_at = static_cast<uint32_t>(out.size());
  out += central;
  out += "PK\x05\x06";
  put16(out, 0), put16(out, 0), put16(out, static_cast<unsigned>(pieces.size())),
      put16(out, static_cast<unsigned>(pieces.size()));
  put32(out, static_cast<uint32_t>(central.size())), put32(out, central_at), put16(out, 0);
  return out;
}

std::vector<Piece> pieces_of(const unsigned char* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i + 1 < parts.size() && pieces.size() < 64; i += 2) {
    Piece p{parts[i], parts[i + 1], 0};
    // A content starting with '!' falsifies its declared size with the bytes that follow.
    if (!p.content.empty() && p.content[0] == '!' && p.content.size() >= 5) {
      std::memcpy(&p.size_lie, p.content.data() + 1, 4);
    }
    // A name may be stretched far past any buffer: "*N" repeats the rest N*64 times.
    if (p.name.size() >= 2 && p.name[0] == '*') {
      const std::size_t times = static_cast<unsigned char>(p.name[1]) * 64u;
      std::string rest = p.name.substr(2), long_name;
      for (std::size_t k = 0; k < times && long_name.size() < 70000; ++k) long_name += rest;
      p.name = long_name;
    }
    pieces.push_back(std::move(p));
  }
  return pieces;
}

void clear_target() {
  std::error_code ec;
  fs::remove_all(g_target, ec);
  fs::create_directory(g_target, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz_unpack_XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_parent = tmpl;
  g_target = g_parent + "/target/";
  // A link in the target would lead here; anything written through it shows up in `elsewhere`.
  fs::create_directory(g_parent + "/elsewhere");
  clear_target();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::string zip;
  if (data[0] & 1) {
    zip.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    zip = stored_zip(pieces_of(data + 1, size - 1));
  }
  clear_target();
  // Some inputs meet a link where a folder or file would go.
  if (data[0] & 2) fs::create_directory_symlink(g_parent + "/elsewhere", g_target + "bootstrap");
  if (data[0] & 4) fs::create_symlink(g_parent + "/elsewhere/file", g_target + "a");
  app::UnpackLimits limits;
  limits.max_entry_bytes = 1 << 20;
  limits.max_total_bytes = 4 << 20;
  limits.max_entries = 256;
  const app::UnpackResult r = app::unpack_zip(zip, g_target, limits);
  if (!r.ok && r.error.empty()) std::abort();  // a refusal always says why
  // Nothing outside the target folder, nothing through a link.
  std::error_code ec;
  int outside = 0;
  for (const auto& e : fs::directory_iterator(g_parent, ec)) {
    const std::string name = e.path().filename().string();
    if (name != "target" && name != "elsewhere") ++outside;
  }
  if (outside || !fs::is_empty(g_parent + "/elsewhere", ec)) std::abort();
  return 0;
}
