/*
 * Finds and caches the program's data directory, maps special-folder numbers to desktop locations
 * through QStandardPaths, and offers small directory and whole-file helpers. data_directory
 * resolves the directory once under g_data_mutex and keeps the answer in g_data_dir until
 * reset_data_directory clears it, so a changed environment is seen only after a reset.
 * remove_file_by_move builds its scratch folder inside the temporary location from
 * special_folder_path. Every directory returned ends in a slash, unless the result is an empty
 * string for an unknown or unavailable folder.
 */
#include "foundation/paths.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace app {
namespace {

std::string with_slash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

// If /proc/self/exe cannot be read, the current directory is used instead. If that also fails, the
// empty path becomes "/" through with_slash.
std::string executable_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return with_slash(fs::current_path(ec).string());
  return with_slash(exe.parent_path().string());
}

bool directory_writable(const std::string& dir) { return ::access(dir.c_str(), W_OK) == 0; }

std::mutex g_data_mutex;
std::string g_data_dir;

}  // namespace

std::string data_directory() {
  std::lock_guard lock(g_data_mutex);
  if (!g_data_dir.empty()) return g_data_dir;
  if (const char* env = std::getenv("MOHENG_DATA_DIR"); env && *env) {
    g_data_dir = with_slash(env);
    return g_data_dir;
  }
  std::string exe_dir = executable_dir();
  std::string beside = exe_dir + "data/";
  std::error_code ec;
  // An existing "data/" folder must itself be writable. When it is missing, a writable executable
  // folder is enough, because config_write's later ensure_directory can create it there.
  if (fs::is_directory(beside, ec) ? directory_writable(beside) : directory_writable(exe_dir)) {
    g_data_dir = beside;
    return g_data_dir;
  }
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // With neither XDG_DATA_HOME nor HOME set, the base is "/tmp/.local/share", which gives
  // "/tmp/.local/share/moheng/data/".
  std::string base = (xdg && *xdg) ? std::string(xdg) : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.local/share";
  g_data_dir = with_slash(base) + "moheng/data/";
  return g_data_dir;
}

void reset_data_directory() {
  std::lock_guard lock(g_data_mutex);
  g_data_dir.clear();
}

std::string special_folder_path(int type) {
  if (type == 0) type = 3;
  auto first = [](QStandardPaths::StandardLocation loc) {
    QString p = QStandardPaths::writableLocation(loc);
    // An unavailable location stays empty instead of turning into "/".
    return p.isEmpty() ? std::string() : with_slash(p.toStdString());
  };
  switch (type) {
    case 1: return first(QStandardPaths::DocumentsLocation);
    case 2: {  // favourites have no desktop counterpart; bookmarks live in the user's data folder
      std::string d = first(QStandardPaths::GenericDataLocation);
      return d.empty() ? d : d + "favorites/";
    }
    case 3: return first(QStandardPaths::DesktopLocation);
    case 4: return first(QStandardPaths::FontsLocation);
    case 5: case 6: return first(QStandardPaths::ApplicationsLocation);
    case 7: {
      const char* cfg = std::getenv("XDG_CONFIG_HOME");
      // For example, HOME at "/home/u" with no XDG_CONFIG_HOME gives "/home/u/.config/autostart/".
      std::string base = (cfg && *cfg) ? std::string(cfg) : first(QStandardPaths::HomeLocation) + ".config";
      return with_slash(base) + "autostart/";
    }
    case 8: return first(QStandardPaths::GenericDataLocation);
    case 9: return "/etc/";
    case 10: return "/usr/lib/";
    case 11: return first(QStandardPaths::TempLocation);
    case 12: return first(QStandardPaths::GenericCacheLocation);
    default: return {};
  }
}

// The caller's path is changed in place. Errors from create_directories are ignored and the result
// comes from is_directory, so a folder that already exists gives true.
bool ensure_directory(std::string& path) {
  if (path.empty()) return false;
  if (path.back() != '/') path += '/';
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

bool remove_file_by_move(const std::string& path) {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The scratch folder is named by monotonic milliseconds: tv_sec 12 and tv_nsec 345000000 give
  // "12345".
  long long uptime_ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  std::string scratch = special_folder_path(11) + std::to_string(uptime_ms);
  std::error_code ec;
  // Each step goes on whatever the previous one did, so a half-made scratch folder is still cleaned.
  fs::create_directory(scratch, ec);
  fs::create_directory(scratch + "/..../", ec);
  fs::rename(path, scratch + "/..../TemporaryFile", ec);
  fs::rename(scratch + "/..../", scratch + "/TemporaryFile", ec);
  fs::remove_all(scratch, ec);
  // If the moves left the file at path, a plain remove is tried. symlink_status looks at a link
  // itself, not at its target.
  if (fs::exists(fs::symlink_status(path, ec))) fs::remove(path, ec);
  return !fs::exists(fs::symlink_status(path, ec));
}

std::string read_file(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (ok) *ok = false;
    return {};
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (ok) *ok = true;
  return ss.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The result is the stream state after flush, so a failed write also gives false.
  return static_cast<bool>(out.flush());
}

}  // namespace app
