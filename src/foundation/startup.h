#pragma once
// The pieces of start-up that need no window: the resource pack and the command-line hand-over.
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace app {

// Extracts every entry of the zip file into dir (ending in "/"), creating folders and overwriting
// files. Entries that would land outside dir are refused. False when the archive cannot be opened.
bool extract_zip(const std::string& zip_path, const std::string& dir);

// Writes the pack as dir + "1.zip"; only when that worked, unpacks it and removes the zip.
// Nothing is reported: a failure leaves whatever was there before.
void install_resource_pack(const std::string& pack_bytes, const std::string& dir);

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
