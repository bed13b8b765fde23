#pragma once
// A UiHost that records what the program would show and answers as the test says.
#include <QString>
#include <deque>
#include <vector>

#include "foundation/ui_host.h"

namespace testing_support {

struct RecordedMessage {
  QString text;
  QString title;
  app::MessageIcon icon;
  app::MessageButtons buttons;
};

class RecordingUiHost : public app::UiHost {
 public:
  app::MessageAnswer message_box(const QString& text, const QString& title, app::MessageIcon icon,
                                 app::MessageButtons buttons) override;
  bool set_clipboard_text(const QString& text) override;
  QString clipboard_text() override { return clipboard; }
  QString file_dialog(const app::FileDialogRequest& request) override;
  bool open_url(const QString& address) override;
  bool start_detached(const QString& program, const QStringList& arguments) override;

  // What happened.
  std::vector<RecordedMessage> messages;
  std::vector<app::FileDialogRequest> dialogs;
  std::vector<QString> opened_urls;
  std::vector<std::pair<QString, QStringList>> started;
  QString clipboard;
  int clipboard_writes = 0;

  // How to answer.
  bool clipboard_refuses = false;
  bool start_fails = false;
  bool open_fails = false;  // the desktop has no browser
  std::deque<app::MessageAnswer> answers;  // for Yes/No boxes; No when empty
  std::deque<QString> dialog_answers;      // paths for file dialogs; "" (cancel) when empty
};

}  // namespace testing_support
