/*
 * Lays out the settings page at fixed positions. It holds a skin frame that the skin panel fills,
 * an association frame with the formats line and its button, and a resource frame whose buttons
 * open addresses read from settings. Below them come a painted banner that opens the forum address
 * and a read-only about box. build_skin_controls runs last because it finds the skin frame, the
 * formats line and the association button by object name, so they must already exist under the
 * page.
 */
#include "pages/preferences/settings_page.h"

#include <QGroupBox>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "codec/qt_text.h"
#include "foundation/file_dialogs.h"
#include "foundation/settings.h"
#include "pages/preferences/skin_panel.h"
#include "services/services.h"

namespace app {
namespace {

// The forum banner: a picture of our own, drawn rather than carried, and clickable like a link.
class Banner : public QLabel {
 public:
  Banner(QWidget* parent, std::function<void()> on_press) : QLabel(parent), on_press_(std::move(on_press)) {
    setObjectName(QStringLiteral("图片框2"));
    setCursor(Qt::PointingHandCursor);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
    g.setColorAt(1, QColor(0x3c, 0x8d, 0xbc));
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    for (int x = -height(); x < width(); x += 24) p.drawLine(x, height(), x + height(), 0);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    // The title sits above the middle because 30 pixels are cut from the bottom, and the subtitle
    // below it because 50 are cut from the top. Both are left-aligned near x = 24.
    p.drawText(rect().adjusted(24, 0, 0, -30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("墨衡编程助手"));
    f.setPointSize(11);
    f.setBold(false);
    p.setFont(f);
    p.drawText(rect().adjusted(26, 50, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("网页协议 · JS调试 · 正则 · JSON · 编码转换 —— 点击进入交流论坛"));
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Only a left press opens the link; when no handler was given, nothing happens.
    if (e->button() == Qt::LeftButton && on_press_) on_press_();
  }

 private:
  std::function<void()> on_press_;
};

// The setting is read at each click, not when the button is built. The handler keeps `ui` by
// reference and `setting` by pointer, so both must outlive the button; the callers pass string
// literals.
void link_button(QWidget* parent, const char* name, const char* caption, const char* setting, UiHost& ui,
                 QLayout* layout) {
  auto* b = make_control<QPushButton>(parent, name, QString::fromUtf8(caption));
  QObject::connect(b, &QPushButton::clicked, b, [&ui, setting] { open_url(ui, maker_setting(setting)); });
  layout->addWidget(b);
}

}  // namespace

QString about_text() {
  return QStringLiteral(
      "墨衡编程助手会为你正在调试的请求、脚本、正则、JSON 和加解密生成可直接粘贴的易语言（或 C#）源代码。\r\n"
      "生成的代码需要配合最新版的墨衡模块使用，请先到右上方“资源下载”里的“墨衡模块”按钮下载最新模块。\r\n\r\n"
      "感谢所有提出建议、报告问题和帮助测试的朋友，是你们让这个小工具越来越顺手。\r\n\r\n"
      "产品交流群与联系方式见上方“资源下载”一栏；点击图片可进入交流论坛。");
}

void build_settings_page(QWidget* page, PanelContext ctx) {
  // Skin and association frames; their controls are filled in by the skin and association panels.
  auto* skin = make_control<QGroupBox>(page, "分组框6", QStringLiteral("软件设置-皮肤"));
  // At the starting size the page is 796 wide: three frames side by side within 3..793, the skin
  // frame wide enough for its label on one line.
  skin->setGeometry(3, 4, 324, 120);
  auto* assoc = make_control<QGroupBox>(page, "分组框9", QStringLiteral("软件设置-文件关联"));
  // Sits 5 pixels right of the skin frame, which ends at 327, and ends at 540. The resource frame
  // then runs from 545 to 793.
  assoc->setGeometry(332, 4, 208, 120);
  auto* formats = make_line(assoc, "编辑框_文件格式");
  formats->setText(QStringLiteral("js;mhjs;"));
  formats->setGeometry(8, 24, 192, 26);
  auto* associate = make_control<QPushButton>(assoc, "按钮_关联文件", QStringLiteral("关联文件"));
  associate->setGeometry(8, 58, 120, 28);

  auto* links = make_control<QGroupBox>(page, "分组框10", QStringLiteral("资源下载"));
  links->setGeometry(545, 4, 248, 120);
  // The resource frame has three grid rows: the two download buttons share row 0, the third link
  // takes row 1 and the contact label takes row 2.
  auto* grid = new QGridLayout(links);
  auto* buttons = new QHBoxLayout;
  link_button(links, "按钮_墨衡模块", "墨衡模块", "ModuleDownload", ctx.ui, buttons);
  link_button(links, "按钮_V8模块", "V8模块", "V8Download", ctx.ui, buttons);
  grid->addLayout(buttons, 0, 0);
  auto* e_row = new QHBoxLayout;
  link_button(links, "按钮_易语言", "易语言5.8增强版", "EPage", ctx.ui, e_row);
  grid->addLayout(e_row, 1, 0);
  auto* contact = make_control<QLabel>(links, "标签40",
                                       QStringLiteral("点击下方图片可以快速联系QQ:") +
                                           codec::to_qstring(maker_setting("Contact")));
  contact->setWordWrap(true);
  grid->addWidget(contact, 2, 0);

  // The banner's handler keeps a pointer to the UiHost, which must outlive the banner.
  UiHost* ui = &ctx.ui;
  auto* banner = new Banner(page, [ui] { open_url(*ui, maker_setting("Forum")); });
  // Spans the page width below the frames, from y = 128 down to 266.
  banner->setGeometry(3, 128, 790, 138);

  auto* about = make_control<QGroupBox>(page, "分组框7", QStringLiteral("版权说明及赞助"));
  // Runs from y = 268 down to 636.
  about->setGeometry(3, 268, 790, 368);
  auto* text = make_multiline(about, "编辑框1");
  text->setGeometry(4, 16, 782, 346);
  text->setReadOnly(true);
  text->setPlainText(about_text());
  // Must come after the frames above, because it finds them by object name.
  build_skin_controls(page, ctx);
}

}  // namespace app
