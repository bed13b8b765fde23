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

// The maker's addresses and contact number live in section "Maker"; each has a placeholder default.
// Keys: Site, ModuleDownload, V8Download, EPage, Forum, SkinServer, ScriptIndex, ScriptFolder, Contact.
Text maker_setting(const Text& key);

// Script time limit in milliseconds ([Script] TimeoutMs, 10000 by default; a value that is not a
// positive number gives the default, one above ten minutes gives ten minutes).
constexpr int kDefaultScriptTimeoutMs = 10000;
constexpr int kMaxScriptTimeoutMs = 600000;
int script_timeout_ms();

}  // namespace app
