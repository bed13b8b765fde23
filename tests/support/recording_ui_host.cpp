/*
 * Implements the recording desktop. Each call first appends what was asked to a public vector,
 * then answers from flags or queues the test filled in beforehand, taking one queued answer per
 * call in order.
 */
#include "support/recording_ui_host.h"

namespace testing_support {

app::MessageAnswer RecordingUiHost::message_box(const QString& text, const QString& title, app::MessageIcon icon,
                                                app::MessageButtons buttons) {
  messages.push_back({text, title, icon, buttons});
  // An Ok-only box has just one possible answer, so it never takes from answers; other boxes take
  // the front answer, or get No when none are queued.
  if (buttons == app::MessageButtons::Ok) return app::MessageAnswer::Ok;
  if (answers.empty()) return app::MessageAnswer::No;
  app::MessageAnswer a = answers.front();
  answers.pop_front();
  return a;
}

bool RecordingUiHost::set_clipboard_text(const QString& text) {
  // The write is counted before the refusal check, so a refused write still shows in
  // clipboard_writes but leaves clipboard unchanged.
  ++clipboard_writes;
  if (clipboard_refuses) return false;
  clipboard = text;
  return true;
}

QString RecordingUiHost::file_dialog(const app::FileDialogRequest& request) {
  dialogs.push_back(request);
  if (dialog_answers.empty()) return {};
  QString a = dialog_answers.front();
  dialog_answers.pop_front();
  return a;
}

bool RecordingUiHost::open_url(const QString& address) {
  opened_urls.push_back(address);
  return !open_fails;
}

bool RecordingUiHost::start_detached(const QString& program, const QStringList& arguments) {
  started.emplace_back(program, arguments);
  return !start_fails;
}

}  // namespace testing_support
