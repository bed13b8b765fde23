#pragma once
// config.ini in the data directory: GBK, read and written at the moment of use.
#include "codec/types.h"

namespace app {

// Value of [section] key in the INI file at path, or "" when the file, section or key is missing.
Text ini_read(const std::string& path, const Text& section, const Text& key, bool* found = nullptr);
// Sets [section] key = value, creating the file and section as needed; false when it cannot be written.
bool ini_write(const std::string& path, const Text& section, const Text& key, const Text& value);

// config.ini of the data directory.
std::string config_path();
Text config_read(const Text& section, const Text& key);
bool config_write(const Text& section, const Text& key, const Text& value);

// Every number the program reads from config.ini goes through here, so a hand-edited file cannot
// hand a huge, negative or overflowing value to the code that uses it. The text is read as its
// leading decimal number (blanks and one "-" allowed in front); no number gives `fallback`, and a
// number outside [low, high] gives the nearest bound when `clamp`, else `fallback`.
struct NumberRange {
  long long fallback;
  long long low;
  long long high;
  bool clamp = true;
};
long long setting_number(const Text& value, const NumberRange& range);
long long config_number(const Text& section, const Text& key, const NumberRange& range);

// The maker's addresses and contact number live in section "Maker"; each has a placeholder default.
// Keys: Site, ModuleDownload, V8Download, EPage, Forum, SkinServer, ScriptIndex, ScriptFolder, Contact.
Text maker_setting(const Text& key);

// Script time limit in milliseconds ([Script] TimeoutMs, 10000 by default; a value that is not a
// positive number gives the default, one above ten minutes gives ten minutes).
constexpr int kDefaultScriptTimeoutMs = 10000;
constexpr int kMaxScriptTimeoutMs = 600000;
int script_timeout_ms();

}  // namespace app
