#include "window/shared_behaviours.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "codec/qt_text.h"
#include "foundation/controls.h"

namespace app {

const char* const kSelectAllBoxes[20] = {
    "编辑框_编码前", "编辑框_编码后", "编辑框_请求结果", "编辑框_POST参数", "编辑框_自定义协议头",
    "编辑框_返回协议头", "编辑框_返回Cookie", "编辑框_代码", "正则_表达式", "正则_测试文本",
    "编辑框_RSA密钥", "编辑框_RSA密文", "编辑框_RSA模数", "编辑框_RSA2密文", "编辑框_遍历",
    "编辑框_结果", "编辑框_精准原文", "编辑框_精准密钥", "编辑框_精准IV", "编辑框_精准结果",
};

bool is_select_all_key(const QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  return event->key() == Qt::Key_A && mods == Qt::ControlModifier;
}

void select_all_text(QWidget* box) {
  if (auto* e = qobject_cast<QLineEdit*>(box)) return e->selectAll();
  if (auto* e = qobject_cast<QPlainTextEdit*>(box)) return e->selectAll();
  if (auto* e = qobject_cast<QTextEdit*>(box)) return e->selectAll();
}

namespace {

// Selects all on the select-all key and lets the key go on to the box.
class SelectAllFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && is_select_all_key(static_cast<QKeyEvent*>(event))) {
      QWidget* w = qobject_cast<QWidget*>(watched);
      // A multi-line box receives keys on itself; the filter sits on the box, not its viewport.
      select_all_text(w);
    }
    return false;
  }
};

void connect_send_to(QWidget* window, const char* button, const char* target, int nav_page, int regex_page) {
  auto* b = find_control<QPushButton>(window, button);
  if (!b) return;
  QObject::connect(b, &QPushButton::clicked, window, [=] {
    QWidget* source = find_control(window, "编辑框_请求结果");
    set_control_text(find_control(window, target), control_text(source));
    select_page(find_control<QTabWidget>(window, "高级选择夹_总导航"), nav_page);
    if (regex_page >= 0) select_page(find_control<QTabWidget>(window, "正则_选择夹"), regex_page);
  });
}

}  // namespace

void install_shared_behaviours(QWidget* window) {
  // Every push button leaves its caption a margin on each side, in every look: a caption that
  // touches the border reads as cut off.
  constexpr int kCaptionMargin = 8;
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    const int need = b->fontMetrics().horizontalAdvance(b->text()) + 2 * kCaptionMargin;
    if (!b->text().isEmpty() && b->minimumWidth() < need && b->maximumWidth() >= need) b->setMinimumWidth(need);
  }

  auto* filter = new SelectAllFilter(window);
  for (const char* name : kSelectAllBoxes) {
    if (QWidget* box = find_control(window, name)) box->installEventFilter(filter);
  }

  if (auto* input = find_control<QPlainTextEdit>(window, "编辑框_编码前")) {
    auto* label = find_control<QLabel>(window, "标签38");
    QObject::connect(input, &QPlainTextEdit::textChanged, window, [input, label] {
      if (!label) return;
      const Text gbk = codec::from_multiline(input->toPlainText());
      label->setText(QStringLiteral("文本长度：") + QString::number(gbk.size()));
    });
  }

  connect_send_to(window, "按钮_发送到正则", "正则_测试文本", 2, 1);
  connect_send_to(window, "按钮_发送到字符串", "编辑框_编码前", 4, -1);
  connect_send_to(window, "按钮_发送到Json", "编辑框_Json", 3, -1);
}

}  // namespace app
