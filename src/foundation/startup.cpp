#include "foundation/startup.h"

#include <fcntl.h>
#include <malloc.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "codec/qt_text.h"
#include "foundation/paths.h"

namespace app {
namespace {

// minizip reads the archive through these callbacks, straight from the caller's memory, so the
// pack never passes through a file that someone could have replaced with a link.
struct MemoryArchive {
  const unsigned char* data = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
};

voidpf ZCALLBACK archive_open(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto* a = static_cast<MemoryArchive*>(opaque);
  a->pos = 0;
  return a;
}

uLong ZCALLBACK archive_read(voidpf, voidpf stream, void* buf, uLong size) {
  auto* a = static_cast<MemoryArchive*>(stream);
  const uint64_t n = std::min<uint64_t>(size, a->size - a->pos);
  if (n) std::memcpy(buf, a->data + a->pos, n);
  a->pos += n;
  return static_cast<uLong>(n);
}

uLong ZCALLBACK archive_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK archive_tell(voidpf, voidpf stream) { return static_cast<MemoryArchive*>(stream)->pos; }

long ZCALLBACK archive_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* a = static_cast<MemoryArchive*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = a->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = a->size; break;
    default: return -1;
  }
  if (offset > a->size - base) return -1;
  a->pos = base + offset;
  return 0;
}

int ZCALLBACK archive_close(voidpf, voidpf) { return 0; }
int ZCALLBACK archive_error(voidpf, voidpf) { return 0; }

constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxPathLength = 1024;

struct Entry {
  std::vector<std::string> parts;  // the path below the target folder, one name per level
  bool directory = false;
  std::string content;
  std::string shown;  // the name as messages show it
};

// An entry name as a message can show it: printable ASCII, cut short.
std::string shown_name(const std::string& raw) {
  std::string out;
  for (unsigned char c : raw) {
    if (out.size() >= 80) {
      out += "...";
      break;
    }
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  return out;
}

UnpackResult failed(const char* what, const std::string& entry = {}, const std::string& detail = {}) {
  UnpackResult r;
  r.error = codec::gbk(what);
  if (!entry.empty()) r.error += codec::gbk("（条目“") + entry + codec::gbk("”）");
  if (!detail.empty()) r.error += ": " + detail;
  return r;
}

// Splits a zip name into the folder levels it stands for, resolving "." and "..". False when it
// is absolute, names a drive, holds a zero byte or climbs out of the target folder.
bool entry_parts(std::string name, std::vector<std::string>* parts, bool* directory) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return false;
  }
  *directory = name.back() == '/';
  parts->clear();
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") {
      if (parts->empty()) return false;
      parts->pop_back();
    } else if (!part.empty() && part != ".") {
      parts->push_back(part);
    }
    start = end + 1;
  }
  return true;
}

// Reads every entry of the archive into memory, checking each minizip call and each checksum.
UnpackResult read_entries(unzFile zip, const UnpackLimits& limits, std::vector<Entry>* entries) {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return failed("资源包已损坏：无法读取目录");
  if (global.number_entry > limits.max_entries) return failed("资源包的条目数超出上限");
  uint64_t total = 0;
  int rc = unzGoToFirstFile(zip);
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return failed("资源包已损坏：无法读取条目信息");
    }
    // The name is read at whatever length the archive gives (the format allows up to 65,535 bytes).
    std::string raw(info.size_filename, '\0');
    if (!raw.empty() &&
        unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
      return failed("资源包已损坏：无法读取条目名称");
    }
    Entry e;
    e.shown = shown_name(raw);
    if (!entry_parts(raw, &e.parts, &e.directory)) return failed("资源包含有不安全的路径", e.shown);
    std::size_t path_length = 0;
    for (const std::string& part : e.parts) {
      if (part.size() > NAME_MAX) return failed("资源包中的名称过长", e.shown);
      path_length += part.size() + 1;
    }
    // Far beyond anything the pack holds, and short enough that every unpacked file can still be
    // named by its full path.
    if (e.parts.size() > kMaxDepth || path_length > kMaxPathLength) return failed("资源包中的路径过长", e.shown);
    if (info.flag & 1) return failed("资源包含有加密条目", e.shown);
    if (info.uncompressed_size > limits.max_entry_bytes || info.uncompressed_size > limits.max_total_bytes - total) {
      return failed("资源包的条目大小超出上限", e.shown);
    }
    if (!e.directory) {
      if (e.parts.empty()) return failed("资源包含有不安全的路径", e.shown);
      if (unzOpenCurrentFile(zip) != UNZ_OK) return failed("资源包已损坏：无法打开条目", e.shown);
      e.content.resize(static_cast<std::size_t>(info.uncompressed_size));
      uint64_t got = 0;
      int n = 0;
      while (got < e.content.size()) {
        const auto want = static_cast<unsigned>(std::min<uint64_t>(e.content.size() - got, 1u << 20));
        n = unzReadCurrentFile(zip, e.content.data() + got, want);
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
      }
      const int closed = unzCloseCurrentFile(zip);
      if (n < 0) return failed("资源包已损坏：条目数据无法解压", e.shown);
      if (got != e.content.size()) return failed("资源包已损坏：条目数据不完整", e.shown);
      if (closed == UNZ_CRCERROR) return failed("资源包已损坏：条目校验和不符", e.shown);
      if (closed != UNZ_OK) return failed("资源包已损坏：条目无法读完", e.shown);
      total += got;
    }
    if (!e.parts.empty()) entries->push_back(std::move(e));
    rc = unzGoToNextFile(zip);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) return failed("资源包已损坏：目录无法读完");
  UnpackResult ok;
  ok.ok = true;
  return ok;
}

std::string os_error(int err) { return std::strerror(err); }

// A descriptor that closes itself.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (fd >= 0) ::close(fd);
    fd = std::exchange(o.fd, -1);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens (creating when missing) one folder level below `at` without following a link.
bool open_folder(int at, const std::string& name, Fd* out, int* err) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      *out = Fd(fd);
      return true;
    }
    if (errno != ENOENT) break;
    if (::mkdirat(at, name.c_str(), 0755) != 0 && errno != EEXIST) break;
  }
  *err = errno;
  return false;
}

bool is_link(int at, const std::string& name) {
  struct stat st {};
  return ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

bool write_all(int fd, const std::string& bytes, int* err) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Puts one entry in place below root: folders level by level without following links, the file
// under a temporary name first and then renamed over the final one.
UnpackResult place_entry(int root, const Entry& e) {
  Fd current;
  int at = root;
  const std::size_t folders = e.directory ? e.parts.size() : e.parts.size() - 1;
  for (std::size_t i = 0; i < folders; ++i) {
    if (is_link(at, e.parts[i])) return failed("数据目录中的文件夹是符号链接，资源包未写入", e.shown);
    Fd next;
    int err = 0;
    if (!open_folder(at, e.parts[i], &next, &err)) return failed("资源包无法创建文件夹", e.shown, os_error(err));
    current = std::move(next);
    at = current.fd;
  }
  if (e.directory) return UnpackResult{true, {}, 0};
  const std::string& name = e.parts.back();
  if (is_link(at, name)) return failed("数据目录中的文件是符号链接，资源包未写入", e.shown);
  static std::atomic<unsigned> serial{0};
  const std::string temporary = ".unpack-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  Fd out(::openat(at, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.fd < 0) return failed("资源包无法写入文件", e.shown, os_error(errno));
  int err = 0;
  bool ok = write_all(out.fd, e.content, &err);
  const int fd = std::exchange(out.fd, -1);
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::renameat(at, temporary.c_str(), at, name.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlinkat(at, temporary.c_str(), 0);
    return failed("资源包无法写入文件", e.shown, os_error(err));
  }
  return UnpackResult{true, {}, 1};
}

}  // namespace

UnpackResult unpack_zip(const std::string& zip_bytes, const std::string& dir, const UnpackLimits& limits) {
  MemoryArchive archive{reinterpret_cast<const unsigned char*>(zip_bytes.data()), zip_bytes.size(), 0};
  zlib_filefunc64_def io{};
  io.zopen64_file = archive_open;
  io.zread_file = archive_read;
  io.zwrite_file = archive_write;
  io.ztell64_file = archive_tell;
  io.zseek64_file = archive_seek;
  io.zclose_file = archive_close;
  io.zerror_file = archive_error;
  io.opaque = &archive;
  unzFile zip = unzOpen2_64("pack", &io);
  if (!zip) return failed("资源包已损坏：不是有效的 zip 文件");
  std::vector<Entry> entries;
  UnpackResult read = read_entries(zip, limits, &entries);
  if (unzClose(zip) != UNZ_OK && read.ok) read = failed("资源包已损坏：无法关闭");
  if (!read.ok) return read;

  // The data directory itself may be a link the user chose; everything below it is taken as is.
  Fd root(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.fd < 0) return failed("无法打开数据目录", shown_name(dir), os_error(errno));
  // A link anywhere on the way refuses the whole pack before anything is written; the walk below
  // also opens every level without following links, in case one appears in between.
  std::set<std::string> checked;
  for (const Entry& e : entries) {
    std::string path;
    for (const std::string& part : e.parts) {
      path += (path.empty() ? "" : "/") + part;
      if (!checked.insert(path).second) continue;
      struct stat st {};
      if (::fstatat(root.fd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
      if (S_ISLNK(st.st_mode)) return failed("数据目录中有符号链接，资源包未写入", shown_name(path));
    }
  }
  UnpackResult result;
  result.ok = true;
  for (const Entry& e : entries) {
    UnpackResult placed = place_entry(root.fd, e);
    if (!placed.ok) {
      placed.files = result.files;
      return placed;
    }
    result.files += placed.files;
  }
  return result;
}

UnpackResult install_resource_pack(const std::string& pack_bytes, const std::string& dir) {
  if (pack_bytes.empty()) return failed("程序中缺少资源包");
  return unpack_zip(pack_bytes, dir);
}

void trim_working_set() { malloc_trim(0); }

void run_command_line_handover(const std::vector<std::string>& arguments, const std::string& data_dir,
                               const HandoverSeams& seams) {
  const std::string state = data_dir + "dmbjk.txt";
  const std::string waiting = data_dir + "dmbjk1.txt";
  QStringList pending;
  int i = 0;
  for (const std::string& arg : arguments) {
    ++i;
    if (seams.process_events) seams.process_events();
    int last = std::atoi(read_file(state).c_str());
    if (last > 6) write_file(state, "0");
    if (i <= 6) {
      if (seams.open_in_editor) seams.open_in_editor(i, arg);
      write_file(state, std::to_string(i));
    } else {
      pending << QString::fromLocal8Bit(arg.data(), static_cast<qsizetype>(arg.size()));
      write_file(state, std::to_string(i));
      write_file(waiting, "1");
    }
    if (seams.trim_working_set) seams.trim_working_set();
  }
  if (pending.isEmpty()) return;
  if (seams.wait_processing_events) seams.wait_processing_events(200);
  if (seams.start_instance && seams.start_instance(seams.executable_path, pending)) write_file(waiting, "0");
}

}  // namespace app
