#include "foundation/startup.h"

#include <malloc.h>
#include <minizip/unzip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/paths.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// A zip entry name is safe when it is relative and never climbs out of the target folder.
bool safe_entry_name(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find(':') != std::string::npos) return false;
  fs::path p(name);
  int depth = 0;
  for (const auto& part : p) {
    std::string s = part.string();
    if (s == "..") {
      if (--depth < 0) return false;
    } else if (!s.empty() && s != ".") {
      ++depth;
    }
  }
  return true;
}

}  // namespace

bool extract_zip(const std::string& zip_path, const std::string& dir) {
  unzFile zip = unzOpen64(zip_path.c_str());
  if (!zip) return false;
  std::error_code ec;
  int rc = unzGoToFirstFile(zip);
  std::vector<char> buffer(64 * 1024);
  while (rc == UNZ_OK) {
    char name[4096];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    std::string entry(name);
    for (char& c : entry) {
      if (c == '\\') c = '/';
    }
    if (safe_entry_name(entry)) {
      std::string target = dir + entry;
      if (entry.back() == '/') {
        fs::create_directories(target, ec);
      } else if (unzOpenCurrentFile(zip) == UNZ_OK) {
        fs::create_directories(fs::path(target).parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        int n;
        while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
          out.write(buffer.data(), n);
        }
        unzCloseCurrentFile(zip);
      }
    }
    rc = unzGoToNextFile(zip);
  }
  unzClose(zip);
  return true;
}

void install_resource_pack(const std::string& pack_bytes, const std::string& dir) {
  const std::string zip = dir + "1.zip";
  if (!write_file(zip, pack_bytes)) return;
  extract_zip(zip, dir);
  remove_file_by_move(zip);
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
