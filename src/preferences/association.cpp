#include "preferences/association.h"

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "codec/qt_text.h"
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

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::string package_path(const Text& item, const XdgDirs& dirs) {
  std::string type = association_mime_type(item);
  return dirs.data_home + "mime/packages/moheng-" + type.substr(std::string(kTypePrefix).size()) + ".xml";
}

std::string desktop_path(const XdgDirs& dirs) { return dirs.data_home + "applications/" + kAssociationDesktopId; }
std::string mimeapps_path(const XdgDirs& dirs) { return dirs.config_home + "mimeapps.list"; }

bool ensure_parent(const std::string& file) {
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  return !ec;
}

// The program as one argument of a desktop file's Exec key: quoted, with the quoting escapes and
// then the escapes of a string value.
std::string exec_argument(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

// The types listed in our desktop file now.
std::vector<std::string> desktop_types(const XdgDirs& dirs) {
  for (const std::string& line : split_lines(read_file(desktop_path(dirs)))) {
    if (line.rfind("MimeType=", 0) == 0) return split(line.substr(9), ';');
  }
  return {};
}

bool write_desktop_file(const XdgDirs& dirs, const std::vector<std::string>& types, const std::string& program) {
  const std::string path = desktop_path(dirs);
  if (types.empty()) {
    std::error_code ec;
    fs::remove(path, ec);
    return !ec;
  }
  std::string exec;
  if (!program.empty()) {
    exec = exec_argument(program);
  } else {
    // Removing a type keeps the program the file already names.
    for (const std::string& line : split_lines(read_file(path))) {
      if (line.rfind("Exec=", 0) == 0) exec = line.substr(5, line.rfind(" %f") - 5);
    }
  }
  std::string mime_line = "MimeType=";
  for (const auto& t : types) mime_line += t + ";";
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + codec::utf8(codec::gbk("墨衡编程助手")) +
                           "\nComment=" + codec::utf8(codec::gbk("墨衡助手文件")) + "\nExec=" + exec +
                           " %f\nTerminal=false\nNoDisplay=true\n" + mime_line + "\n";
  return ensure_parent(path) && write_file(path, text);
}

// Sets (value non-empty) or removes our desktop file as the default of a type in mimeapps.list.
bool set_default_application(const XdgDirs& dirs, const std::string& type, bool set) {
  const std::string path = mimeapps_path(dirs);
  bool existed = false;
  std::vector<std::string> lines = split_lines(read_file(path, &existed));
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
    if (at >= lines.size()) return true;  // nothing of ours there
    std::vector<std::string> apps = split(lines[at].substr(key.size()), ';');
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
    if (blank) {
      std::error_code ec;
      fs::remove(path, ec);
      return !ec;
    }
  }
  return ensure_parent(path) && write_file(path, join_lines(lines));
}

void run_tool(const char* name, const std::string& dir) {
  const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(name));
  if (tool.isEmpty() || !fs::is_directory(dir)) return;
  QProcess p;
  p.setProgram(tool);
  p.setArguments({QString::fromStdString(dir)});
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start();
  if (p.waitForStarted(5000)) p.waitForFinished(30000);
}

}  // namespace

XdgDirs XdgDirs::from_environment() {
  return {env_dir("XDG_DATA_HOME", "/.local/share"), env_dir("XDG_CONFIG_HOME", "/.config")};
}

std::vector<Text> association_items(const Text& formats) { return split(formats, ';'); }

bool association_item_allowed(const Text& item) {
  if (item.empty()) return false;
  return std::all_of(item.begin(), item.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == '|';
  });
}

std::vector<Text> item_extensions(const Text& item) { return split(item, '|'); }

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

bool associate_item(const Text& item, const std::string& program, const XdgDirs& dirs) {
  if (!association_item_allowed(item) || item_extensions(item).empty()) return false;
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
  const std::string pkg = package_path(item, dirs);
  bool ok = ensure_parent(pkg) && write_file(pkg, package);

  std::vector<std::string> types = desktop_types(dirs);
  if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  ok = write_desktop_file(dirs, types, program) && ok;
  ok = set_default_application(dirs, type, true) && ok;
  return ok;
}

bool dissociate_item(const Text& item, const XdgDirs& dirs) {
  if (!association_item_allowed(item) || item_extensions(item).empty()) return false;
  const std::string type = association_mime_type(item);
  std::error_code ec;
  fs::remove(package_path(item, dirs), ec);
  bool ok = !ec;
  std::vector<std::string> types = desktop_types(dirs);
  const auto before = types.size();
  types.erase(std::remove(types.begin(), types.end(), type), types.end());
  if (types.size() != before) ok = write_desktop_file(dirs, types, std::string()) && ok;
  ok = set_default_application(dirs, type, false) && ok;
  return ok;
}

void refresh_association_caches(const XdgDirs& dirs) {
  run_tool("update-mime-database", dirs.data_home + "mime");
  run_tool("update-desktop-database", dirs.data_home + "applications");
}

AssociationOutcome run_association(const Text& formats, bool remove, const std::string& program,
                                   const XdgDirs& dirs) {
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
    if (remove) {
      dissociate_item(item, dirs);
    } else {
      associate_item(item, program, dirs);
    }
  }
  refresh_association_caches(dirs);
  out.setting_written = config_write("FileName", "FileName", remove ? Text() : formats);
  return out;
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
