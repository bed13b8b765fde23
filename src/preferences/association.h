#pragma once
// Registers the program as the handler of script files on a freedesktop desktop: a shared-mime-info
// package per item (the item's extensions become globs of one type of ours), one .desktop file
// listing our types, and the default application in mimeapps.list. Removal takes away exactly
// those entries. Items come from the text of the extension box: "js;mhjs;" is two items, and
// "htm|html" is one type with two extensions.
#include <atomic>
#include <string>
#include <vector>

#include "codec/types.h"

namespace app {

struct XdgDirs {
  std::string data_home;    // $XDG_DATA_HOME or ~/.local/share
  std::string config_home;  // $XDG_CONFIG_HOME or ~/.config
  static XdgDirs from_environment();
};

// The desktop file we write, under <data_home>/applications/.
inline constexpr const char* kAssociationDesktopId = "moheng-assistant.desktop";

// The items of the box's text, split at ";"; empty items are skipped.
std::vector<Text> association_items(const Text& formats);
// Items become file and type names: only ASCII letters, digits and ".-_|" are allowed.
bool association_item_allowed(const Text& item);
// The extensions of an item, split at "|" (empty ones skipped).
std::vector<Text> item_extensions(const Text& item);
// Our type for an item: "application/x-moheng-" + the item in small letters, "|" written "+".
std::string association_mime_type(const Text& item);

// Writes the item's package, adds its type to the desktop file (whose Exec runs `program` with the
// opened file) and makes the desktop file the type's default. Returns one line (GBK) per part that
// failed, naming the file and the reason; when any part failed, the others are taken away again.
std::vector<Text> associate_item(const Text& item, const std::string& program, const XdgDirs& dirs);
// Takes away what associate_item wrote for the item; one line per part that could not be changed.
std::vector<Text> dissociate_item(const Text& item, const XdgDirs& dirs);
// Rebuilds the desktop's caches (update-mime-database, update-desktop-database) when installed;
// one line per tool that failed, hung (30 s) or was stopped by `cancel`.
std::vector<Text> refresh_association_caches(const XdgDirs& dirs, const std::atomic<bool>* cancel = nullptr);

// The association button's work. `remove` is true when the button reads "取消关联". When an item
// is not allowed nothing is changed and `refused` names it; else every item is associated (or
// removed) and the caches are rebuilt.
struct AssociationOutcome {
  Text refused;
  std::vector<Text> done;           // items associated (or removed) completely
  std::vector<Text> failed;         // items that were not
  std::vector<Text> faults;         // what failed, one line each (GBK)
  std::vector<Text> tool_problems;  // cache tools that did not run cleanly (GBK)
  Text setting;                     // what "FileName"/"FileName" became
  bool setting_written = false;
  bool setting_failed = false;      // it should have been written and could not be
};
// The files and tools (may take a while: the window runs it off its own thread).
AssociationOutcome change_associations(const Text& formats, bool remove, const std::string& program,
                                       const XdgDirs& dirs, const std::atomic<bool>* cancel = nullptr);
// "FileName"/"FileName" becomes what is associated afterwards: the text as typed when every item
// was associated, the associated items when some failed (unchanged when none succeeded), and on
// removal the items whose removal failed (empty when all went).
void store_association_setting(AssociationOutcome& outcome, const Text& formats, bool remove);
// Both, one after the other.
AssociationOutcome run_association(const Text& formats, bool remove, const std::string& program,
                                   const XdgDirs& dirs);
// What went wrong, for the report after the button's work (GBK); empty when nothing did.
Text association_failure_message(const AssociationOutcome& outcome, bool remove);

// The closing message, naming the program's path (GBK), and the refusal message for an item.
Text association_message(const Text& program_path);
Text association_refusal_message(const Text& item);

}  // namespace app
