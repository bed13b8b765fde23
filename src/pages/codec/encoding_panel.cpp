#include "pages/codec/encoding_panel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <new>
#include <memory>
#include <thread>

#include "codec/encoding_ops.h"
#include "codec/qt_text.h"
#include "widgets/large_text_box.h"

namespace codec {
namespace {

// Inputs above this size are converted on a worker thread so the window keeps responding.
constexpr size_t kBackgroundThreshold = 1u << 20;

class EncodingPage {
 public:
  EncodingPage(QWidget* page, app::LargeTextBox* input, app::LargeTextBox* output, QCheckBox* fast)
      : page_(page), input_(input), output_(output), fast_(fast) {}

  void add_button(QPushButton* b) { buttons_.push_back(b); }

  void click(EncodingButton button) {
    if (busy_) return;
    const bool fast = fast_->isChecked();
    // A big text the box shows only in part is converted whole, as it is held.
    if (std::shared_ptr<const Text> whole = input_->shared_whole()) return convert_in_background(button, whole, fast);
    Text t = from_multiline(input_->toPlainText());
    if (t.size() <= kBackgroundThreshold) {
      output_->show_text(encoding_output(button, t, fast));
      return;
    }
    convert_in_background(button, std::make_shared<const Text>(std::move(t)), fast);
  }

 private:
  void convert_in_background(EncodingButton button, std::shared_ptr<const Text> input, bool fast) {
    set_busy(true);
    QPointer<QWidget> guard(page_);
    // The worker shares the input, so it stays valid whatever the box shows meanwhile; its result
    // comes back to the UI thread and is dropped there if the page has gone meanwhile.
    std::thread([this, guard, button, input = std::move(input), fast] {
      auto out = std::make_shared<Text>();
      // A failure on a huge text is said in the output box rather than showing nothing.
      QString failure;
      try {
        *out = encoding_output(button, *input, fast);
      } catch (const std::bad_alloc&) {
        failure = QStringLiteral("转换失败：内存不足");
      } catch (const std::exception& e) {
        failure = QStringLiteral("转换失败：") + QString::fromLocal8Bit(e.what());
      }
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, guard, out, failure] {
            if (!guard) return;
            set_busy(false);
            if (failure.isEmpty()) output_->show_text(std::move(*out));
            else output_->setPlaceholderText(failure);
          },
          Qt::QueuedConnection);
    }).detach();
  }

  void set_busy(bool busy) {
    busy_ = busy;
    for (QPushButton* b : buttons_) b->setEnabled(!busy);
    output_->setReadOnly(busy);
    if (busy) {
      output_->setPlainText(QString());
      output_->setPlaceholderText(QStringLiteral("正在转换，请稍候……"));
      page_->setCursor(Qt::BusyCursor);
    } else {
      output_->setPlaceholderText(QString());
      page_->unsetCursor();
    }
  }

  QWidget* page_;
  app::LargeTextBox* input_;
  app::LargeTextBox* output_;
  QCheckBox* fast_;
  std::vector<QPushButton*> buttons_;
  bool busy_ = false;
};

}  // namespace

void build_encoding_page(QWidget* page, app::PanelContext) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(6);

  auto* input = app::make_large_text_box(page, "编辑框_编码前");
  auto* output = app::make_large_text_box(page, "编辑框_编码后");
  auto* fast = app::make_control<QCheckBox>(page, "选择框_极速", QStringLiteral("极速[适合大数据量]"));
  auto* length = app::make_control<QLabel>(page, "标签38");

  column->addWidget(input, 1);
  column->addWidget(app::make_preview_notice(page, input, QStringLiteral("各按钮、全选后复制和右键“复制完整文本”都使用完整文本。")));

  auto* buttons = new QGridLayout;
  buttons->setHorizontalSpacing(6);
  buttons->setVerticalSpacing(4);
  // The page object lives as long as the page widget and is freed with it.
  auto* state = new EncodingPage(page, input, output, fast);
  QObject::connect(page, &QObject::destroyed, [state] { delete state; });
  const auto& infos = encoding_buttons();
  constexpr int kPerRow = 7;
  for (size_t i = 0; i < infos.size(); ++i) {
    const auto& info = infos[i];
    auto* b = app::make_control<QPushButton>(page, info.object_name, QString::fromUtf8(info.caption));
    b->setMinimumWidth(96);
    state->add_button(b);
    const EncodingButton id = info.id;
    QObject::connect(b, &QPushButton::clicked, page, [state, id] { state->click(id); });
    buttons->addWidget(b, static_cast<int>(i) / kPerRow, static_cast<int>(i) % kPerRow);
  }
  column->addLayout(buttons);

  auto* options = new QHBoxLayout;
  options->addWidget(fast);
  options->addStretch(1);
  options->addWidget(length);
  column->addLayout(options);

  column->addWidget(output, 1);
  column->addWidget(app::make_preview_notice(page, output, QStringLiteral("全选后复制和右键“复制完整文本”得到完整结果。")));
}

}  // namespace codec
