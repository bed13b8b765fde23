/*
 * Connects the skin button and the association button of the settings page. Each click checks its
 * input on the window thread. When work is needed, the click shows the control as busy and gives
 * the fetch or association change to a BackgroundJob owned by the button. The worker returns a
 * closure that applies and reports the result on the window thread, and a second callback puts the
 * control back to idle. Skin number 0, or having no skin server set, is applied at once with no
 * fetch.
 */
#include "pages/preferences/skin_panel.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>

#include "codec/qt_text.h"
#include "foundation/background.h"
#include "foundation/ui_host.h"
#include "preferences/association.h"
#include "preferences/skin_service.h"
#include "services/services.h"

namespace app {
namespace {

// The status text is shown only when it is not empty. If writing the setting failed, the warning
// names the config path and says the choice lasts only this run.
void report_skin_change(UiHost& ui, QWidget* anywhere, const SkinChange& change) {
  if (!change.status.empty()) show_status(anywhere, codec::to_qstring(change.status));
  if (change.setting_written) {
    ui.message_box(QStringLiteral("皮肤设置成功，重启程序查看效果！"), QStringLiteral("提示"), MessageIcon::Information);
  } else {
    ui.message_box(QStringLiteral("皮肤已应用，但无法保存到 ") + QString::fromStdString(config_path()) +
                       QStringLiteral("，下次启动不会保留。"),
                   QStringLiteral("提示"), MessageIcon::Warning);
  }
}

// An empty failure text means every item went through, so the success message built from the
// program path is shown; otherwise the failures are shown as a warning.
void report_association(UiHost& ui, const AssociationOutcome& outcome, bool remove, const QString& program) {
  const Text failures = association_failure_message(outcome, remove);
  if (failures.empty()) {
    ui.message_box(codec::to_qstring(association_message(codec::from_qstring(program))), QStringLiteral("墨衡助手"),
                   MessageIcon::None);
  } else {
    ui.message_box(codec::to_qstring(failures), QStringLiteral("墨衡助手"), MessageIcon::Warning);
  }
}

}  // namespace

void build_skin_controls(QWidget* root, PanelContext ctx) {
  // Without the skin frame, no skin controls are made.
  if (auto* frame = find_control<QGroupBox>(root, "分组框6")) {
    auto* label = make_control<QLabel>(frame, "标签34",
                                       QStringLiteral("皮肤编号：             1-94  推荐 24 47 59 72 76 84 90"));
    // One line: wrapped, the recommended numbers broke in the middle of the list.
    label->setWordWrap(false);
    label->setGeometry(8, 22, 308, 30);
    auto* number = make_line(frame, "编辑框_皮肤编号");
    number->setGeometry(8, 62, 150, 26);
    auto* button = make_control<QPushButton>(frame, "按钮_设置皮肤", QStringLiteral("设置皮肤"));
    button->setGeometry(166, 60, 150, 30);
    // The handler keeps pointers to the services and the UI host, which must outlive the button.
    Services* services = &ctx.services;
    UiHost* ui = &ctx.ui;
    // Owned by the button, so a fetch still running when the window goes is stopped and waited for.
    auto* job = new BackgroundJob(button);
    QObject::connect(button, &QPushButton::clicked, button, [services, ui, number, button, job] {
      const Text typed = codec::from_qstring(number->text());
      // Text that known_skin_number rejects is refused before anything changes.
      const int n = skin_number(typed);
      if (!known_skin_number(n)) {
        ui->message_box(codec::to_qstring(unknown_skin_message(typed)), QStringLiteral("提示"), MessageIcon::Warning);
        return;
      }
      // Neither case has anything to fetch, so the change is finished at once with an empty fetch.
      if (n == 0 || !SkinService::server_set()) {
        report_skin_change(*ui, button, finish_skin_change(services->skin(), typed, SkinFetch{}));
        return;
      }
      // The button shows busy before the job starts and goes back to idle through the job's second
      // callback.
      show_busy(button, QStringLiteral("正在获取皮肤…"));
      job->start(
          [services, ui, button, typed, n](const std::atomic<bool>& cancel) -> std::function<void()> {
            // The fetch runs on the worker and can be stopped through `cancel`. Its result is
            // moved into the closure that finishes the change on the window thread.
            SkinFetch fetch = SkinService::fetch_skin(n, &cancel);
            return [services, ui, button, typed, fetch = std::move(fetch)] {
              report_skin_change(*ui, button, finish_skin_change(services->skin(), typed, fetch));
            };
          },
          [button] { show_idle(button); });
    });
  }

  if (auto* associate = find_control<QPushButton>(root, "按钮_关联文件")) {
    UiHost* ui = &ctx.ui;
    // The formats line is looked up again under `root` at every click, so the handler never holds
    // a pointer to it.
    QWidget* search = root;
    auto* job = new BackgroundJob(associate);
    QObject::connect(associate, &QPushButton::clicked, associate, [ui, search, associate, job] {
      auto* formats = find_control<QLineEdit>(search, "编辑框_文件格式");
      if (!formats) return;
      // The button's own caption decides whether this click associates or removes.
      const bool remove = associate->text() == QStringLiteral("取消关联");
      const Text text = codec::from_qstring(formats->text());
      // Every item is checked before any work starts, and the first refused item stops the click
      // with its message.
      for (const Text& item : association_items(text)) {
        if (!association_item_allowed(item)) {
          ui->message_box(codec::to_qstring(association_refusal_message(item)), QStringLiteral("墨衡助手"),
                          MessageIcon::Warning);
          return;
        }
      }
      // The program path and the XDG directories are read on the window thread and copied into the
      // worker.
      const QString program = QCoreApplication::applicationFilePath();
      const XdgDirs dirs = XdgDirs::from_environment();
      show_busy(associate, remove ? QStringLiteral("正在取消关联…") : QStringLiteral("正在关联…"));
      job->start(
          [ui, text, remove, program, dirs](const std::atomic<bool>& cancel) -> std::function<void()> {
            // The worker gets copies of everything it reads and can be stopped through `cancel`.
            AssociationOutcome outcome = change_associations(text, remove, program.toStdString(), dirs, &cancel);
            return [ui, text, remove, program, outcome = std::move(outcome)]() mutable {
              // The setting is written here, on the window thread, like every other write of config.ini.
              store_association_setting(outcome, text, remove);
              report_association(*ui, outcome, remove, program);
            };
          },
          [associate] { show_idle(associate); });
    });
  }
}

}  // namespace app
