#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "foundation/file_dialogs.h"
#include "foundation/ui_host.h"

namespace app {

namespace {

// Title bars draw the title in their own (often larger, bold) font beside an icon and up to three
// buttons; a box sized to a one-line text is narrower than that, so short titles such as "代码复制"
// were elided. QMessageBox ignores a minimum width, so a spacer across its grid holds it open.
int title_room(const QMessageBox& box) {
  QFont font = box.font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.25);
  const int buttons_and_icon = 3 * 46 + 40;
  return QFontMetrics(font).horizontalAdvance(box.windowTitle()) + buttons_and_icon;
}

}  // namespace

void keep_title_visible(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(title_room(box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

MessageAnswer QtUiHost::message_box(const QString& text, const QString& title, MessageIcon icon,
                                    MessageButtons buttons) {
  QMessageBox box(owner_ ? owner_ : QApplication::activeWindow());
  box.setWindowTitle(title);
  box.setText(text);
  // Addresses, paths and error details in a message can be selected and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  switch (icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::None: break;
  }
  if (buttons == MessageButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    keep_title_visible(box);  // last: setting the icon lays the box out anew
    return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  keep_title_visible(box);
  box.exec();
  return MessageAnswer::Ok;
}

bool QtUiHost::set_clipboard_text(const QString& text) {
  QClipboard* cb = QApplication::clipboard();
  if (!cb) return false;
  cb->setText(text);
  // Read back: a clipboard that another program holds (or none at all) does not keep our text.
  const QMimeData* data = cb->mimeData();
  return data && data->hasText() ? cb->text() == text : text.isEmpty();
}

QString QtUiHost::clipboard_text() {
  QClipboard* cb = QApplication::clipboard();
  return cb ? cb->text() : QString();
}

QString QtUiHost::file_dialog(const FileDialogRequest& r) {
  QWidget* parent = QApplication::activeWindow();
  QString start = r.initial_dir;
  if (!r.initial_name.isEmpty()) start = start.isEmpty() ? r.initial_name : start + "/" + r.initial_name;
  QFileDialog dialog(parent, r.title, start, r.qt_filter);
  dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(r.save ? QFileDialog::AnyFile : (r.file_must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  QString ext = r.default_ext;
  ext.remove(QLatin1String("*.")).remove(QLatin1Char('.'));
  if (!ext.isEmpty()) dialog.setDefaultSuffix(ext);
  if (r.save && !r.overwrite_prompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

bool QtUiHost::open_url(const QString& address) {
  const QUrl url = QUrl::fromUserInput(address);
  // xdg-open starts whatever the desktop has; when it has nothing it only says so on standard
  // error and exits non-zero, so its end is watched and the user told in the window.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return QDesktopServices::openUrl(url);
  // Not parented: when the opener goes on as the browser itself, closing the window must not end it.
  auto* process = new QProcess;
  process->setProgram(opener);
  process->setArguments({url.toString(QUrl::FullyEncoded)});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, [this, process, address](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    if (status != QProcess::NormalExit || code != 0) {
      message_box(unopened_address_message(address), QStringLiteral("墨衡助手"), MessageIcon::Warning,
                  MessageButtons::Ok);
    }
  });
  process->start();
  if (process->waitForStarted(5000)) return true;
  delete process;
  return QDesktopServices::openUrl(url);
}

bool QtUiHost::start_detached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

}  // namespace app
