/*
 * Turns the workbench's "label|patterns|..." filter strings into Qt's filter syntax and packs the
 * dialog options into a FileDialogRequest for the UiHost. Text is converted from GBK to QString on
 * the way in, and the chosen path is converted back on the way out. The browser helpers fall back
 * to a warning box that shows the address when the desktop cannot open it.
 */
#include "foundation/file_dialogs.h"

#include "codec/qt_text.h"

namespace app {

QString qt_filter_from_pairs(const QString& pairs) {
  const QStringList parts = pairs.split(QLatin1Char('|'));
  QStringList filters;
  // Pieces are read two at a time: in "Txt|*.txt;*.log" the patterns become "*.txt *.log", which
  // gives "Txt (*.txt *.log)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QLatin1String(" (") + patterns + QLatin1Char(')');
  }
  // An odd trailing piece has no patterns and is kept as a bare filter; an empty one, left by a
  // trailing "|", is dropped.
  if (parts.size() % 2 == 1 && !parts.last().isEmpty()) filters << parts.last();
  return filters.join(QLatin1String(";;"));
}

Text FileDialogs::open_file(const Text& title, const Text& initial_name, const Text& filter,
                            const Text& initial_dir, const Text& default_ext, bool create_prompt,
                            bool file_must_exist, bool path_must_exist, bool keep_dir) {
  // Without a UiHost no dialog can be shown, so the call reads as cancelled.
  if (!ui_) return {};
  FileDialogRequest r;
  r.save = false;
  r.title = codec::to_qstring(title);
  r.initial_name = codec::to_qstring(initial_name);
  r.qt_filter = qt_filter_from_pairs(codec::to_qstring(filter));
  r.initial_dir = codec::to_qstring(initial_dir);
  r.default_ext = codec::to_qstring(default_ext);
  r.prompt_create = create_prompt;
  r.file_must_exist = file_must_exist;
  r.path_must_exist = path_must_exist;
  r.keep_dir = keep_dir;
  return codec::from_qstring(ui_->file_dialog(r));
}

Text FileDialogs::save_file(const Text& title, const Text& initial_name, const Text& filter,
                            const Text& initial_dir, const Text& default_ext, bool overwrite_prompt,
                            bool path_must_exist, bool keep_dir) {
  // Same as open_file, except that the request is a save and carries the overwrite prompt instead
  // of the create and must-exist flags.
  if (!ui_) return {};
  FileDialogRequest r;
  r.save = true;
  r.title = codec::to_qstring(title);
  r.initial_name = codec::to_qstring(initial_name);
  r.qt_filter = qt_filter_from_pairs(codec::to_qstring(filter));
  r.initial_dir = codec::to_qstring(initial_dir);
  r.default_ext = codec::to_qstring(default_ext);
  r.overwrite_prompt = overwrite_prompt;
  r.path_must_exist = path_must_exist;
  r.keep_dir = keep_dir;
  return codec::from_qstring(ui_->file_dialog(r));
}

QString unopened_address_message(const QString& address) {
  return QStringLiteral("无法打开浏览器：桌面没有可用的默认浏览器。\n请复制下面的地址，在浏览器中打开：\n\n") + address;
}

bool open_address(UiHost& ui, const QString& address) {
  // The user is warned only when the host reports failure; the return value tells the caller which
  // case happened.
  if (ui.open_url(address)) return true;
  ui.message_box(unopened_address_message(address), QStringLiteral("墨衡助手"), MessageIcon::Warning);
  return false;
}

bool open_url(UiHost& ui, const Text& address) { return open_address(ui, codec::to_qstring(address)); }

}  // namespace app
