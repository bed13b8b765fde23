#include "foundation/settings.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "codec/gbk_walk.h"
#include "codec/text_ops.h"
#include "foundation/paths.h"

namespace app {
namespace {

using codec::trim_blanks;

// Section and key names compare without ASCII letter case, character by character.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && codec::matches_at(a, 0, b, true);
}

bool section_header(std::string_view line, Text* name) {
  const Text t = trim_blanks(line);
  if (t.size() < 2 || t.front() != '[' || !codec::ends_with(t, "]")) return false;
  *name = trim_blanks(std::string_view(t).substr(1, t.size() - 2));
  return true;
}

}  // namespace

Text ini_read(const std::string& path, const Text& section, const Text& key, bool* found) {
  if (found) *found = false;
  bool ok = false;
  std::string text = read_file(path, &ok);
  if (!ok) return {};
  bool in_section = false;
  for (const Text& line : codec::split_lines(text)) {
    Text name;
    if (section_header(line, &name)) {
      in_section = same_name(name, section);
      continue;
    }
    if (!in_section) continue;
    const size_t eq = codec::find_ascii(line, '=');
    if (eq == std::string::npos) continue;
    if (same_name(trim_blanks(std::string_view(line).substr(0, eq)), key)) {
      if (found) *found = true;
      // The value is kept as written (a single blank is a value), only the line end goes.
      return line.substr(eq + 1);
    }
  }
  return {};
}

bool ini_write(const std::string& path, const Text& section, const Text& key, const Text& value) {
  std::string text = read_file(path);
  std::vector<Text> lines = codec::split_lines(text);
  const std::string entry = key + "=" + value;
  int section_line = -1;
  int insert_at = -1;
  bool done = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    Text name;
    if (section_header(lines[i], &name)) {
      if (section_line >= 0) break;  // left our section without finding the key
      if (same_name(name, section)) section_line = static_cast<int>(i);
      continue;
    }
    if (section_line < 0) continue;
    if (!trim_blanks(lines[i]).empty()) insert_at = static_cast<int>(i) + 1;
    const size_t eq = codec::find_ascii(lines[i], '=');
    if (eq != std::string::npos && same_name(trim_blanks(std::string_view(lines[i]).substr(0, eq)), key)) {
      lines[i] = entry;
      done = true;
    }
  }
  if (!done) {
    if (section_line < 0) {
      if (!lines.empty() && !trim_blanks(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    } else {
      int at = insert_at < 0 ? section_line + 1 : insert_at;
      lines.insert(lines.begin() + at, entry);
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return write_file(path, out);
}

long long setting_number(const Text& value, const NumberRange& range) {
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  const bool negative = i < value.size() && value[i] == '-';
  if (negative) ++i;
  long long n = 0;
  bool digits = false, beyond = false;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    digits = true;
    // Past eighteen digits the number is beyond every range; stop before it can overflow.
    if (n > 99999999999999999LL) {
      beyond = true;
      continue;
    }
    n = n * 10 + (value[i] - '0');
  }
  if (!digits) return range.fallback;
  if (negative) n = -n;
  const bool below = beyond ? negative : n < range.low;
  const bool above = beyond ? !negative : n > range.high;
  if (!below && !above) return n;
  if (!range.clamp) return range.fallback;
  return below ? range.low : range.high;
}

long long config_number(const Text& section, const Text& key, const NumberRange& range) {
  return setting_number(config_read(section, key), range);
}

std::string config_path() { return data_directory() + "config.ini"; }

Text config_read(const Text& section, const Text& key) { return ini_read(config_path(), section, key); }

bool config_write(const Text& section, const Text& key, const Text& value) {
  std::string dir = data_directory();
  ensure_directory(dir);
  return ini_write(config_path(), section, key, value);
}

Text maker_setting(const Text& key) {
  static const std::pair<const char*, const char*> defaults[] = {
      {"Site", "http://www.moheng.example"},
      {"ModuleDownload", "http://www.moheng.example/module/"},
      {"V8Download", "http://www.moheng.example/v8/"},
      {"EPage", "http://www.moheng.example/e58/"},
      {"Forum", "http://bbs.moheng.example/"},
      // Fetched over the network at start-up or on demand: empty means "use what the program carries".
      {"SkinServer", ""},
      {"ScriptIndex", ""},
      {"ScriptFolder", ""},
      {"Contact", "10000"},
  };
  // The file wins whenever it sets the key, even to "" (which stands for "no server").
  bool found = false;
  Text v = ini_read(config_path(), "Maker", key, &found);
  if (found) return v;
  for (auto& [k, v] : defaults) {
    if (key == k) return v;
  }
  return {};
}

int script_timeout_ms() {
  // Read as a wide number and clamped: the limit feeds other waits, and a huge value must neither
  // overflow them nor make a runaway script endless.
  const Text v = config_read("Script", "TimeoutMs");
  const long long ms = std::strtoll(v.c_str(), nullptr, 10);
  if (ms <= 0) return kDefaultScriptTimeoutMs;
  return ms > kMaxScriptTimeoutMs ? kMaxScriptTimeoutMs : static_cast<int>(ms);
}

}  // namespace app
