#pragma once
// The pieces of start-up that need no window: the resource pack and the command-line hand-over.
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/types.h"

namespace app {

// Bounds on what an archive may unpack to, so a hostile one cannot fill the disk or memory.
struct UnpackLimits {
  uint64_t max_entry_bytes = uint64_t{64} << 20;
  uint64_t max_total_bytes = uint64_t{256} << 20;
  uint64_t max_entries = 20000;
};

// What unpacking came to. On failure `error` (GBK) names the entry and the fault.
struct UnpackResult {
  bool ok = false;
  Text error;
  int files = 0;  // files put in place
};

// Unpacks a zip archive held in memory into dir (ending in "/"), creating folders and replacing
// files. The whole archive is read and every entry's checksum verified before anything is
// written, so a corrupt archive changes nothing. Entries that would land outside dir, names that
// pass through a symbolic link, and sizes beyond the limits are refused; each file is written
// under a temporary name and renamed into place, so no half-written file is ever left.
UnpackResult unpack_zip(const std::string& zip_bytes, const std::string& dir, const UnpackLimits& limits = {});

// Unpacks the resource pack into the data directory at every start, straight from memory.
UnpackResult install_resource_pack(const std::string& pack_bytes, const std::string& dir);

// What the hand-over needs from the window and the system, so tests can record it.
struct HandoverSeams {
  std::function<void(int editor_number, const std::string& path)> open_in_editor;  // 1..6
  std::function<void()> process_events;
  std::function<void(int ms)> wait_processing_events;
  std::function<bool(const QString& program, const QStringList& arguments)> start_instance;
  std::function<void()> trim_working_set;
  QString executable_path;
};

// The first six arguments go into the six script editors; the rest are handed to a new instance
// (started with an argument list, so names with blanks survive). State goes to dmbjk.txt/dmbjk1.txt.
void run_command_line_handover(const std::vector<std::string>& arguments, const std::string& data_dir,
                               const HandoverSeams& seams);

// Releases freed heap memory back to the system.
void trim_working_set();

}  // namespace app
