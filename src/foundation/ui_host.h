#pragma once
// The seam through which the program talks to the desktop: message boxes, the clipboard, file
// dialogs, opening an address and starting another instance. Tests put a recorder in its place.
#include <QString>
#include <QStringList>

namespace app {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// One file dialog request, in the platform-neutral form the dialogs service hands over.
struct FileDialogRequest {
  bool save = false;
  QString title;
  QString initial_name;
  QString qt_filter;  // already translated to Qt's "Desc (*.x);;Desc2 (*.y)" form
  QString initial_dir;
  QString default_ext;
  bool prompt_create = false;
  bool file_must_exist = false;
  bool path_must_exist = false;
  bool keep_dir = false;
  bool overwrite_prompt = false;
};

class UiHost {
 public:
  virtual ~UiHost() = default;
  virtual MessageAnswer message_box(const QString& text, const QString& title, MessageIcon icon = MessageIcon::None,
                                    MessageButtons buttons = MessageButtons::Ok) = 0;
  // False when the clipboard did not take the text.
  virtual bool set_clipboard_text(const QString& text) = 0;
  virtual QString clipboard_text() = 0;
  // The chosen path, or "" when the user cancelled.
  virtual QString file_dialog(const FileDialogRequest& request) = 0;
  virtual bool open_url(const QString& address) = 0;
  // Starts a program with an argument list (never through a shell); false when it did not start.
  virtual bool start_detached(const QString& program, const QStringList& arguments) = 0;
};

// Widens a message box so that its title bar can show the whole title (call it last: setting an
// icon lays the box out anew).
void keep_title_visible(class QMessageBox& box);

// The program's UiHost, over Qt; `owner` parents the message boxes and dialogs.
class QtUiHost : public UiHost {
 public:
  explicit QtUiHost(class QWidget* owner = nullptr) : owner_(owner) {}
  void set_owner(QWidget* owner) { owner_ = owner; }
  MessageAnswer message_box(const QString& text, const QString& title, MessageIcon icon,
                            MessageButtons buttons) override;
  bool set_clipboard_text(const QString& text) override;
  QString clipboard_text() override;
  QString file_dialog(const FileDialogRequest& request) override;
  bool open_url(const QString& address) override;
  bool start_detached(const QString& program, const QStringList& arguments) override;

 private:
  QWidget* owner_;
};

}  // namespace app
