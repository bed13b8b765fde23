/*
 * Reads and writes script files on disk, scrambling those whose name ends in ".mhjs" and keeping
 * others as raw bytes. read_script_file opens without blocking, refuses anything that is not a
 * regular file or is larger than kMaxScriptFileBytes, reads in 64 KiB chunks, then unscrambles by
 * name and cuts at the first zero byte. write_script_file applies the matching scramble, so the
 * pair gives back what was written. with_script_extension adds ".js" to bare file names.
 */
#include "script/script_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace script {
namespace {

constexpr unsigned kMhjsConstant = 0x6D;  // mixed into every byte's mask and rotation

unsigned char rotl8(unsigned char v, unsigned r) {
  r &= 7;
  // r is first reduced to 0..7, and 0 returns v as it is. Example: rotl8(0x81, 1) moves the top
  // bit round to the bottom and gives 0x03.
  return static_cast<unsigned char>(r ? ((v << r) | (v >> (8 - r))) : v);
}
unsigned char rotr8(unsigned char v, unsigned r) {
  r &= 7;
  return static_cast<unsigned char>(r ? ((v >> r) | (v << (8 - r))) : v);
}

unsigned char mask_for(size_t counter) { return static_cast<unsigned char>((counter * 0x9Du + kMhjsConstant) & 0xFF); }
// Gives a rotation from 1 to 7 and never 0, so every byte is rotated. Mask and rotation depend on
// the counter alone, which is what lets mhjs_unscramble rebuild them.
unsigned rotation_for(size_t counter) { return static_cast<unsigned>((counter + kMhjsConstant) % 7 + 1); }

}  // namespace

// The counter runs from the input's length down to 1, so byte i uses counter size - i: a
// three-byte input uses 3, 2, 1. Each byte is XORed with its mask first and then rotated left. The
// output is as long as the input.
std::string mhjs_scramble(const std::string& plain) {
  std::string out(plain.size(), '\0');
  size_t counter = plain.size();
  for (size_t i = 0; i < plain.size(); ++i, --counter) {
    const unsigned char b = static_cast<unsigned char>(plain[i]);
    out[i] = static_cast<char>(rotl8(static_cast<unsigned char>(b ^ mask_for(counter)), rotation_for(counter)));
  }
  return out;
}

// Undoes mhjs_scramble step by step in reverse order: rotate right, then XOR with the same mask.
// The counter starts at the length of the whole scrambled text, so a file with bytes cut off or
// added decodes every byte with the wrong counter.
std::string mhjs_unscramble(const std::string& scrambled) {
  std::string out(scrambled.size(), '\0');
  size_t counter = scrambled.size();
  for (size_t i = 0; i < scrambled.size(); ++i, --counter) {
    const unsigned char b = static_cast<unsigned char>(scrambled[i]);
    out[i] = static_cast<char>(rotr8(b, rotation_for(counter)) ^ mask_for(counter));
  }
  return out;
}

bool is_mhjs_path(const std::string& path) {
  const std::string ext = ".mhjs";
  const size_t slash = path.find_last_of('/');
  // Only '/' separates folders, and the test is case-sensitive. Examples: "a/b.mhjs" and ".mhjs"
  // match; "a.mhjs/b" does not, because the name is "b".
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot != std::string::npos && name.substr(dot) == ext;
}

Text read_script_file(const std::string& path, bool* ok, std::string* why) {
  if (ok) *ok = false;
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return Text();
  };
  // Opened without waiting (a named pipe would block here) and checked before any byte is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse("无法读取文件：" + path + "（" + std::strerror(errno) + "）");
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse("不是普通文件（目录、设备或管道不能作为脚本读取）：" + path);
  }
  const std::string too_big = "文件过大（脚本最多 " + std::to_string(kMaxScriptFileBytes >> 20) + " MB）：" + path;
  // The size from fstat is checked before any byte is read, so an oversized file is refused
  // without reading it.
  if (static_cast<unsigned long long>(st.st_size) > kMaxScriptFileBytes) {
    ::close(fd);
    return refuse(too_big);
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried rather than reported as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return refuse("无法读取文件：" + path + "（" + std::strerror(e) + "）");
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    // The file may grow while it is read.
    if (bytes.size() > kMaxScriptFileBytes) {
      ::close(fd);
      return refuse(too_big);
    }
  }
  ::close(fd);
  // *ok is set as soon as the bytes are read, so an empty file, or one whose first byte is zero,
  // still counts as read and gives "".
  if (ok) *ok = true;
  if (is_mhjs_path(path)) bytes = mhjs_unscramble(bytes);
  // A script is text: it ends at the first zero byte, as every text does.
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

bool write_script_file(const std::string& path, const Text& script) {
  // Scrambling keeps the length, so reading the file back starts from the same counter.
  const std::string bytes = is_mhjs_path(path) ? mhjs_scramble(script) : script;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream state after close reflects a failed open and a short write alike.
  return static_cast<bool>(out);
}

std::string with_script_extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  if (name >= path.size()) return path;  // a folder, not a file name
  // A leading dot names a hidden file; it is no extension.
  const size_t dot = path.find_last_of('.');
  // Only a dot inside the file name counts. Examples: "d/x" becomes "d/x.js"; "d/.x" becomes
  // "d/.x.js" because its dot is the first character; "a.b/c" becomes "a.b/c.js" because its dot
  // lies in the folder; "d/" is returned as it is.
  if (dot != std::string::npos && dot > name) return path;
  return path + ".js";
}

}  // namespace script
