#include "window/shared_behaviours.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <cstring>
#include <string_view>

#include "codec/qt_text.h"
#include "widgets/controls.h"
#include "widgets/large_text_box.h"
#include "pages/json/json_editor.h"
#include "codec/text_blocks.h"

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

// Program text as UTF-8 with line breaks as a multi-line box gives them ("\n" for CR LF).
QByteArray multiline_utf8(const Text& gbk) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(gbk.size() + gbk.size() / 2));
  bool cr = false;  // a piece ended in CR: whether it is dropped depends on the next piece
  codec::utf8_from_gbk(gbk, [&](std::string_view piece) {
    if (cr && (piece.empty() || piece.front() != '\n')) out.append('\r');
    cr = false;
    while (!piece.empty()) {
      const void* at = std::memchr(piece.data(), '\r', piece.size());
      if (!at) {
        out.append(piece.data(), static_cast<qsizetype>(piece.size()));
        break;
      }
      const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(at) - piece.data());
      out.append(piece.data(), static_cast<qsizetype>(n));
      if (n + 1 == piece.size()) {
        cr = true;
      } else if (piece[n + 1] != '\n') {
        out.append('\r');
      }
      piece.remove_prefix(n + 1);
    }
  });
  if (cr) out.append('\r');
  out.squeeze();  // the room reserved for characters that grew is given back
  return out;
}

// A big answer goes on converted off the window thread: the JSON editor takes UTF-8 (which it
// reads in off the window thread too), the other boxes a QString.
void send_whole(LargeTextBox* from, QWidget* to) {
  // A box for texts of any size shows the same text without a copy or a conversion.
  if (auto* box = qobject_cast<LargeTextBox*>(to)) return box->show_shared(from->shared_whole());
  const QPointer<QWidget> target(to);
  if (qobject_cast<json::JsonEditor*>(to)) {
    from->with_whole([target](const Text& whole) -> LargeTextBox::Then {
      QByteArray utf8 = multiline_utf8(whole);
      return [target, utf8 = std::move(utf8)] {
        if (auto* editor = qobject_cast<json::JsonEditor*>(target.data())) editor->show_utf8(utf8);
      };
    });
    return;
  }
  from->with_whole([target](const Text& whole) -> LargeTextBox::Then {
    QString text = codec::to_multiline(whole);
    return [target, text = std::move(text)] { set_control_text(target.data(), text); };
  });
}

void connect_send_to(QWidget* window, const char* button, const char* target, int nav_page, int regex_page) {
  auto* b = find_control<QPushButton>(window, button);
  if (!b) return;
  QObject::connect(b, &QPushButton::clicked, window, [=] {
    QWidget* source = find_control(window, "编辑框_请求结果");
    QWidget* to = find_control(window, target);
    auto* big = qobject_cast<LargeTextBox*>(source);
    if (big && big->previewing()) send_whole(big, to);
    else set_control_text(to, control_text(source));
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
      // A big text is counted whole, not by the beginning the box shows.
      const auto* box = qobject_cast<LargeTextBox*>(input);
      const std::size_t size = box ? box->whole_size() : codec::from_multiline(input->toPlainText()).size();
      label->setText(QStringLiteral("文本长度：") + QString::number(size));
    });
  }

  connect_send_to(window, "按钮_发送到正则", "正则_测试文本", 2, 1);
  connect_send_to(window, "按钮_发送到字符串", "编辑框_编码前", 4, -1);
  connect_send_to(window, "按钮_发送到Json", "编辑框_Json", 3, -1);
}

}  // namespace app
