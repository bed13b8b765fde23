#pragma once
// Open and save dialogs for the script workbench, over the UiHost seam.
#include "codec/types.h"
#include "foundation/ui_host.h"

namespace app {

// "Js文件(*.js)|*.js|Txt文档(*.txt)|*.txt" -> "Js文件(*.js) (*.js);;Txt文档(*.txt) (*.txt)".
QString qt_filter_from_pairs(const QString& pairs);

class FileDialogs {
 public:
  explicit FileDialogs(UiHost* ui = nullptr) : ui_(ui) {}
  void set_ui(UiHost* ui) { ui_ = ui; }

  // The chosen file's full path (GBK), or "" when the user cancelled.
  Text open_file(const Text& title = {}, const Text& initial_name = {}, const Text& filter = {},
                 const Text& initial_dir = {}, const Text& default_ext = {}, bool create_prompt = false,
                 bool file_must_exist = false, bool path_must_exist = false, bool keep_dir = false);
  Text save_file(const Text& title = {}, const Text& initial_name = {}, const Text& filter = {},
                 const Text& initial_dir = {}, const Text& default_ext = {}, bool overwrite_prompt = false,
                 bool path_must_exist = false, bool keep_dir = false);

 private:
  UiHost* ui_;
};

// Opens an address (or a local file) in the default browser. When the desktop cannot, the user is
// told so in a message that holds the address, so it can be copied into a browser by hand.
bool open_url(UiHost& ui, const Text& address);
bool open_address(UiHost& ui, const QString& address);
// That message.
QString unopened_address_message(const QString& address);

}  // namespace app
