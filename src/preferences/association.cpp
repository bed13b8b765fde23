#include "preferences/association.h"

#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "foundation/paths.h"
#include "foundation/settings.h"

namespace fs = std::filesystem;

namespace app {
namespace {

constexpr const char* kTypePrefix = "application/x-moheng-";
constexpr const char* kDefaultSection = "[Default Applications]";

std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string env_dir(const char* name, const char* fallback_under_home) {
  const char* v = std::getenv(name);
  if (v && *v == '/') return with_slash(v);
  const char* home = std::getenv("HOME");
  return with_slash(std::string(home ? home : "") + fallback_under_home);
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::string package_path(const Text& item, const XdgDirs& dirs) {
  std::string type = association_mime_type(item);
  return dirs.data_home + "mime/packages/moheng-" + type.substr(std::string(kTypePrefix).size()) + ".xml";
}

std::string desktop_path(const XdgDirs& dirs) { return dirs.data_home + "applications/" + kAssociationDesktopId; }
std::string mimeapps_path(const XdgDirs& dirs) { return dirs.config_home + "mimeapps.list"; }

Text os_error(int err) { return codec::gbk(std::strerror(err)); }

// One fault line of the closing report: what could not be done, the file, and the system's reason.
Text fault(const Text& item, const char* what, const std::string& path, const Text& reason) {
  return item + codec::gbk("：") + codec::gbk(what) + " " + codec::gbk(path) + codec::gbk("（") + reason +
         codec::gbk("）");
}

// Writes a file whole or not at all: a temporary file beside it, renamed over it when complete,
// so a failure never leaves a half-written mimeapps.list or desktop file. Empty when it worked,
// else the system's reason.
Text replace_file(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) return codec::gbk(ec.message());
  const std::string temporary = path + ".moheng-new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return os_error(errno);
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size() && !err) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temporary.c_str());
    return os_error(err);
  }
  return {};
}

// Removes a file that may be missing; empty when it is gone, else the system's reason.
Text remove_path(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return ec ? codec::gbk(ec.message()) : Text();
}

// The program as one argument of a desktop file's Exec key: quoted, with the quoting escapes, then
// the escapes of a string value (a line break becomes "\n", so it can never start a key of its
// own). False for other control characters, which a desktop file cannot hold at all.
bool exec_argument(const std::string& program, std::string* out) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\r': value += "\\r"; break;
      case '\t': value += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        value += c;
    }
  }
  *out = value;
  return true;
}

// The types listed in our desktop file now.
std::vector<std::string> desktop_types(const XdgDirs& dirs) {
  for (const std::string& line : codec::split_lines(read_file(desktop_path(dirs)))) {
    if (line.rfind("MimeType=", 0) == 0) return codec::split(line.substr(9), ";", true);
  }
  return {};
}

// Empty when the desktop file lists exactly `types` (or is gone when there are none), else why not.
Text write_desktop_file(const XdgDirs& dirs, const std::vector<std::string>& types, const std::string& program) {
  const std::string path = desktop_path(dirs);
  if (types.empty()) return remove_path(path);
  std::string exec;
  if (!program.empty()) {
    if (!exec_argument(program, &exec)) return codec::gbk("程序路径含有控制字符");
  } else {
    // Removing a type keeps the program the file already names.
    for (const std::string& line : codec::split_lines(read_file(path))) {
      if (line.rfind("Exec=", 0) == 0) exec = line.substr(5, line.rfind(" %f") - 5);
    }
  }
  std::string mime_line = "MimeType=";
  for (const auto& t : types) mime_line += t + ";";
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + codec::utf8(codec::gbk("墨衡编程助手")) +
                           "\nComment=" + codec::utf8(codec::gbk("墨衡助手文件")) + "\nExec=" + exec +
                           " %f\nTerminal=false\nNoDisplay=true\n" + mime_line + "\n";
  return replace_file(path, text);
}

// Sets or removes our desktop file as the default of a type in mimeapps.list; empty when done,
// else why not.
Text set_default_application(const XdgDirs& dirs, const std::string& type, bool set) {
  const std::string path = mimeapps_path(dirs);
  bool existed = false;
  std::vector<std::string> lines = codec::split_lines(read_file(path, &existed));
  const std::string key = type + "=";
  // Find the section and our key in it.
  std::size_t section = lines.size(), end = lines.size(), at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == kDefaultSection) {
      section = i;
      end = lines.size();
      for (std::size_t j = i + 1; j < lines.size(); ++j) {
        if (!lines[j].empty() && lines[j][0] == '[') {
          end = j;
          break;
        }
        if (lines[j].rfind(key, 0) == 0) at = j;
      }
      break;
    }
  }
  if (set) {
    const std::string entry = key + kAssociationDesktopId + ";";
    if (at < lines.size()) {
      lines[at] = entry;
    } else if (section < lines.size()) {
      lines.insert(lines.begin() + static_cast<long>(section) + 1, entry);
    } else {
      if (!lines.empty() && !lines.back().empty()) lines.push_back("");
      lines.push_back(kDefaultSection);
      lines.push_back(entry);
    }
  } else {
    if (at >= lines.size()) return {};  // nothing of ours there
    std::vector<std::string> apps = codec::split(lines[at].substr(key.size()), ";", true);
    apps.erase(std::remove(apps.begin(), apps.end(), std::string(kAssociationDesktopId)), apps.end());
    if (apps.empty()) {
      lines.erase(lines.begin() + static_cast<long>(at));
      --end;
      // A section left with nothing in it goes too, and a file left empty.
      bool section_empty = true;
      for (std::size_t j = section + 1; j < end; ++j) section_empty = section_empty && lines[j].empty();
      if (section_empty) lines.erase(lines.begin() + static_cast<long>(section), lines.begin() + static_cast<long>(end));
    } else {
      std::string value;
      for (const auto& a : apps) value += a + ";";
      lines[at] = key + value;
    }
    bool blank = std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); });
    if (blank) return remove_path(path);
  }
  return replace_file(path, join_lines(lines));
}

// Runs a desktop cache tool on a folder when it is installed and the folder exists; empty when it
// ran cleanly (or was not there to run), else what went wrong. Gives up when `cancel` is set.
Text run_tool(const char* name, const std::string& dir, const std::atomic<bool>* cancel) {
  const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(name));
  if (tool.isEmpty() || !fs::is_directory(dir)) return {};
  QProcess p;
  p.setProgram(tool);
  p.setArguments({QString::fromStdString(dir)});
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start();
  const Text label = codec::gbk(name);
  if (!p.waitForStarted(5000)) return label + codec::gbk(" 无法启动");
  QElapsedTimer timer;
  timer.start();
  // Short waits, so that closing the window does not wait for a tool that hangs.
  while (!p.waitForFinished(100)) {
    const bool stop = cancel && cancel->load();
    if (stop || timer.elapsed() > 30000) {
      p.kill();
      p.waitForFinished(1000);
      return label + (stop ? codec::gbk(" 已中止") : codec::gbk(" 运行超过 30 秒，已中止"));
    }
  }
  if (p.exitStatus() != QProcess::NormalExit) return label + codec::gbk(" 异常结束");
  if (p.exitCode() != 0) return label + codec::gbk(" 退出码 ") + std::to_string(p.exitCode());
  return {};
}

}  // namespace

XdgDirs XdgDirs::from_environment() {
  return {env_dir("XDG_DATA_HOME", "/.local/share"), env_dir("XDG_CONFIG_HOME", "/.config")};
}

std::vector<Text> association_items(const Text& formats) { return codec::split(formats, ";", true); }

bool association_item_allowed(const Text& item) {
  if (item.empty()) return false;
  return std::all_of(item.begin(), item.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == '|';
  });
}

std::vector<Text> item_extensions(const Text& item) { return codec::split(item, "|", true); }

std::string association_mime_type(const Text& item) {
  std::string name = kTypePrefix;
  for (char c : item) {
    if (c == '|') {
      name += '+';
    } else {
      name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return name;
}

std::vector<Text> associate_item(const Text& item, const std::string& program, const XdgDirs& dirs) {
  if (!association_item_allowed(item) || item_extensions(item).empty()) {
    return {item + codec::gbk("：不是可以关联的文件格式")};
  }
  const std::string type = association_mime_type(item);
  std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + type + "\">\n"
      "    <comment>" + codec::utf8(codec::gbk("墨衡助手文件")) + "</comment>\n"
      "    <sub-class-of type=\"text/plain\"/>\n"
      "    <generic-icon name=\"text-x-script\"/>\n";
  // Above the shared database's weight, so that our type wins for these extensions.
  for (const Text& ext : item_extensions(item)) package += "    <glob pattern=\"*." + ext + "\" weight=\"80\"/>\n";
  package += "  </mime-type>\n</mime-info>\n";
  std::vector<Text> faults;
  const std::string pkg = package_path(item, dirs);
  if (Text why = replace_file(pkg, package); !why.empty()) faults.push_back(fault(item, "无法写入 MIME 包", pkg, why));

  std::vector<std::string> types = desktop_types(dirs);
  if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  if (Text why = write_desktop_file(dirs, types, program); !why.empty()) {
    faults.push_back(fault(item, "无法写入桌面文件", desktop_path(dirs), why));
  }
  if (Text why = set_default_application(dirs, type, true); !why.empty()) {
    faults.push_back(fault(item, "无法写入默认程序设置", mimeapps_path(dirs), why));
  }
  // Half an association helps nobody and would be left behind by a later removal of the
  // setting: what was written for the item is taken away again.
  if (!faults.empty()) dissociate_item(item, dirs);
  return faults;
}

std::vector<Text> dissociate_item(const Text& item, const XdgDirs& dirs) {
  if (!association_item_allowed(item) || item_extensions(item).empty()) {
    return {item + codec::gbk("：不是可以关联的文件格式")};
  }
  const std::string type = association_mime_type(item);
  std::vector<Text> faults;
  const std::string pkg = package_path(item, dirs);
  if (Text why = remove_path(pkg); !why.empty()) faults.push_back(fault(item, "无法删除 MIME 包", pkg, why));
  std::vector<std::string> types = desktop_types(dirs);
  const auto before = types.size();
  types.erase(std::remove(types.begin(), types.end(), type), types.end());
  if (types.size() != before) {
    if (Text why = write_desktop_file(dirs, types, std::string()); !why.empty()) {
      faults.push_back(fault(item, "无法修改桌面文件", desktop_path(dirs), why));
    }
  }
  if (Text why = set_default_application(dirs, type, false); !why.empty()) {
    faults.push_back(fault(item, "无法修改默认程序设置", mimeapps_path(dirs), why));
  }
  return faults;
}

std::vector<Text> refresh_association_caches(const XdgDirs& dirs, const std::atomic<bool>* cancel) {
  std::vector<Text> problems;
  if (Text p = run_tool("update-mime-database", dirs.data_home + "mime", cancel); !p.empty()) problems.push_back(p);
  if (Text p = run_tool("update-desktop-database", dirs.data_home + "applications", cancel); !p.empty()) {
    problems.push_back(p);
  }
  return problems;
}

AssociationOutcome change_associations(const Text& formats, bool remove, const std::string& program,
                                       const XdgDirs& dirs, const std::atomic<bool>* cancel) {
  AssociationOutcome out;
  const std::vector<Text> items = association_items(formats);
  for (const Text& item : items) {
    if (!association_item_allowed(item)) {
      out.refused = item;
      return out;
    }
  }
  for (const Text& item : items) {
    if (item_extensions(item).empty()) continue;
    const std::vector<Text> faults = remove ? dissociate_item(item, dirs) : associate_item(item, program, dirs);
    (faults.empty() ? out.done : out.failed).push_back(item);
    out.faults.insert(out.faults.end(), faults.begin(), faults.end());
  }
  out.tool_problems = refresh_association_caches(dirs, cancel);
  return out;
}

void store_association_setting(AssociationOutcome& outcome, const Text& formats, bool remove) {
  if (!outcome.refused.empty()) return;
  // The setting names what is associated afterwards: every item when all went well (the text as
  // typed), else only the items that were associated, or whose removal failed.
  const std::vector<Text>& kept = remove ? outcome.failed : outcome.done;
  Text value;
  if (!remove && outcome.failed.empty()) {
    value = formats;
  } else {
    for (const Text& item : kept) value += item + ";";
  }
  if (!remove && kept.empty() && !outcome.failed.empty()) return;  // nothing was associated: nothing changes
  outcome.setting = value;
  outcome.setting_written = config_write("FileName", "FileName", value);
  outcome.setting_failed = !outcome.setting_written;
}

AssociationOutcome run_association(const Text& formats, bool remove, const std::string& program,
                                   const XdgDirs& dirs) {
  AssociationOutcome out = change_associations(formats, remove, program, dirs, nullptr);
  store_association_setting(out, formats, remove);
  return out;
}

Text association_failure_message(const AssociationOutcome& outcome, bool remove) {
  Text text;
  if (!outcome.faults.empty()) {
    text += remove ? codec::gbk("以下取消关联的操作失败：") : codec::gbk("以下关联操作失败：");
    for (const Text& f : outcome.faults) text += "\r\n" + f;
    if (!outcome.done.empty()) {
      text += codec::gbk("\r\n\r\n已完成：");
      for (std::size_t i = 0; i < outcome.done.size(); ++i) text += (i ? ";" : "") + outcome.done[i];
    }
  }
  if (outcome.setting_failed) {
    if (!text.empty()) text += "\r\n\r\n";
    text += codec::gbk("无法把设置写入 ") + codec::gbk(config_path());
  }
  if (!outcome.tool_problems.empty()) {
    if (!text.empty()) text += "\r\n\r\n";
    text += codec::gbk("桌面的文件类型缓存未能更新：");
    for (const Text& p : outcome.tool_problems) text += "\r\n" + p;
  }
  return text;
}

Text association_message(const Text& program_path) {
  return codec::gbk(
             "如果关联出错，请按照提示步骤进行操作！\r\n1、右键管理权限打开本程序\r\n2、点击本菜单，进行关联\r\n3、"
             "查看图标异常，选择打开方式，找到程序路径[") +
         program_path + codec::gbk("]，选择即可");
}

Text association_refusal_message(const Text& item) {
  return codec::gbk("文件格式“") + item + codec::gbk("”只能由字母、数字和 . - _ | 组成，请修改后再试。");
}

}  // namespace app
