#pragma once
// Directory helpers shared by start-up and the script files; every directory result ends in "/".
#include <string>

namespace app {

// "<executable dir>/data/" when that is writable, else "$XDG_DATA_HOME/moheng/data/";
// MOHENG_DATA_DIR overrides both. Always ends in "/".
std::string data_directory();
// Forget the cached data directory (tests change MOHENG_DATA_DIR between cases).
void reset_data_directory();

// Path of a special folder by its number (0 counts as 3), or "" for an unknown number.
std::string special_folder_path(int type);
// Appends "/" when missing (changing the caller's text) and creates the whole chain.
bool ensure_directory(std::string& path);
// Deletes a file by first moving it into a scratch folder; true when nothing is left at path.
bool remove_file_by_move(const std::string& path);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path, bool* ok = nullptr);
// Writes a whole file, replacing it; false when it cannot be written.
bool write_file(const std::string& path, const std::string& bytes);

}  // namespace app
