#pragma once
// Script files: reading plain and ".mhjs" scripts, and the ".mhjs" scrambler's two directions.
#include <string>

#include "codec/types.h"

namespace script {

// ".mhjs" files hold a script's GBK bytes scrambled byte by byte with a rotation and a mask taken
// from a counter that starts at the file's length and goes down by one per byte.
std::string mhjs_scramble(const std::string& plain);
std::string mhjs_unscramble(const std::string& scrambled);

// True when the file name's last extension is exactly ".mhjs" (x.MHJS and x.mhjs.txt are plain).
bool is_mhjs_path(const std::string& path);

// The script in a file (path in UTF-8): unscrambled for ".mhjs", as GBK text otherwise; "" when
// the file cannot be read. Only regular files up to kMaxScriptFileBytes are read: a directory, a
// device or a pipe is refused, and so is a larger file. *why then says why (UTF-8).
Text read_script_file(const std::string& path, bool* ok = nullptr, std::string* why = nullptr);
constexpr size_t kMaxScriptFileBytes = size_t{64} << 20;
// Writes the script so that read_script_file gives it back: scrambled for ".mhjs", else its GBK
// bytes as they are. False when the file could not be written whole.
bool write_script_file(const std::string& path, const Text& script);
// The path with ".js" added when its file name has no extension (a name typed bare in the export
// dialog); any other path as it is.
std::string with_script_extension(const std::string& path);

// Scripts longer than this are too long to paste into Easy Language as a constant.
constexpr size_t kMaxPastableScript = 30000;

}  // namespace script
