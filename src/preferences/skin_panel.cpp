/*
 * Builds the skin controls inside an existing group box and wires an existing association button,
 * both looked up under root. The skin button hands the typed text to set_skin_from_text and shows
 * a notice only when that call's result tests true. The association button reads the formats box
 * at click time and reports its outcome through the host's message boxes. Each part is skipped
 * when its container or button is not found.
 */
#include "preferences/skin_panel.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>

#include "codec/qt_text.h"
#include "foundation/ui_host.h"
#include "preferences/association.h"
#include "preferences/skin_service.h"
#include "services/services.h"

namespace app {

void build_skin_controls(QWidget* root, PanelContext ctx) {
  if (auto* frame = find_control<QGroupBox>(root, "分组框6")) {
    auto* label = make_control<QLabel>(frame, "标签34",
                                       QStringLiteral("皮肤编号：             1-94  推荐 24 47 59 72 76 84 90"));
    label->setWordWrap(true);
    label->setGeometry(8, 20, 246, 36);
    auto* number = make_line(frame, "编辑框_皮肤编号");
    number->setGeometry(8, 62, 120, 26);
    auto* button = make_control<QPushButton>(frame, "按钮_设置皮肤", QStringLiteral("设置皮肤"));
    button->setGeometry(134, 60, 120, 30);
    Services* services = &ctx.services;
    UiHost* ui = &ctx.ui;
    // Captures pointers rather than the context, so the objects behind ctx.services and ctx.ui
    // must outlive the button. set_skin_from_text fetches from the skin server first, so a click
    // waits for that exchange.
    QObject::connect(button, &QPushButton::clicked, button, [services, ui, number] {
      if (set_skin_from_text(services->skin(), codec::from_qstring(number->text()))) {
        ui->message_box(QStringLiteral("皮肤设置成功，重启程序查看效果！"), QStringLiteral("提示"),
                        MessageIcon::Information);
      }
    });
  }

  if (auto* associate = find_control<QPushButton>(root, "按钮_关联文件")) {
    UiHost* ui = &ctx.ui;
    QWidget* search = root;
    QObject::connect(associate, &QPushButton::clicked, associate, [ui, search, associate] {
      auto* formats = find_control<QLineEdit>(search, "编辑框_文件格式");
      if (!formats) return;
      // The button's own caption chooses the mode: with the removal caption the formats are
      // disassociated, and with any other caption they are associated.
      const bool remove = associate->text() == QStringLiteral("取消关联");
      const QString program = QCoreApplication::applicationFilePath();
      const AssociationOutcome outcome = run_association(codec::from_qstring(formats->text()), remove,
                                                         program.toStdString(), XdgDirs::from_environment());
      if (!outcome.refused.empty()) {
        ui->message_box(codec::to_qstring(association_refusal_message(outcome.refused)), QStringLiteral("墨衡助手"),
                        MessageIcon::Warning);
      } else if (outcome.setting_written) {
        ui->message_box(codec::to_qstring(association_message(codec::from_qstring(program))),
                        QStringLiteral("墨衡助手"), MessageIcon::None);
      }
    });
  }
}

}  // namespace app
