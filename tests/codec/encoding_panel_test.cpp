// The text-conversion page in the started window: buttons by their names, fast mode, the length
// label, and a large input converted off the UI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "codec/encoding_ops.h"
#include "codec/qt_text.h"
#include "widgets/controls.h"
#include "widgets/large_text_box.h"
#include "foundation/paths.h"
#include "services/services.h"
#include "support/started_window.h"
#include "window/main_window.h"

namespace {

class EncodingPanelTest : public testing_support::AutoStartedWindowTest {
 protected:
  QString click(const char* button, const QString& input, bool fast = false) {
    control<QPlainTextEdit>("编辑框_编码前")->setPlainText(input);
    control<QCheckBox>("选择框_极速")->setChecked(fast);
    control<QPushButton>(button)->click();
    return control<QPlainTextEdit>("编辑框_编码后")->toPlainText();
  }

};

}  // namespace

TEST_F(EncodingPanelTest, ControlsAndCaptions) {
  EXPECT_EQ(control<QCheckBox>("选择框_极速")->text(), QStringLiteral("极速[适合大数据量]"));
  for (const auto& info : codec::encoding_buttons()) {
    auto* b = control<QPushButton>(info.object_name);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), QString::fromUtf8(info.caption));
  }
  EXPECT_EQ(control<QPushButton>("Usc2解码1")->text(), QStringLiteral("Unicode解码"));
  // The page fits the navigation control: every control lies inside the page.
  QWidget* page = control<QPlainTextEdit>("编辑框_编码前")->parentWidget();
  window_->show();
  for (const auto& info : codec::encoding_buttons()) {
    auto* b = control<QPushButton>(info.object_name);
    EXPECT_TRUE(page->rect().contains(QRect(b->mapTo(page, QPoint(0, 0)), b->size()))) << info.object_name;
  }
}

TEST_F(EncodingPanelTest, ButtonsWriteTheirLines) {
  EXPECT_EQ(click("URL编码", "a b"), QStringLiteral("不编码数字：a%20b\n编码数字：%61%20%62\n"));
  EXPECT_EQ(click("URL编码", QStringLiteral("中"), true),
            codec::to_multiline(codec::encoding_output(codec::EncodingButton::UrlEncode, codec::gbk("中"), true)));
  EXPECT_EQ(click("Base64编码", "abc", true), QStringLiteral("YWJj\n\n"));
  EXPECT_EQ(click("Base64解码", "YWJj"), QStringLiteral("不去空白字节集：abc\n去空白字节集：abc\n"));
  EXPECT_EQ(click("UTF8解码", "E4B8AD").split('\n').value(1), QStringLiteral("编码_Utf8到Unicode：2D4E0000"));
  EXPECT_EQ(click("Unicode编码", QStringLiteral("中")).split('\n').value(1),
            QStringLiteral("编码_Ansi到Unicode_文本型：&#20013"));
  EXPECT_EQ(click("MD4_MD5_SHA1", "abc").split('\n').value(1), QStringLiteral("MD5(32)：900150983cd24fb0d6963f7d28e17f72"));
  // A multi-line input reaches the codecs with CR LF line ends.
  EXPECT_EQ(click("Base64编码", "a\nb"), QStringLiteral("YQ0KYg==\n"));
  EXPECT_EQ(click("Usc2解码", QStringLiteral("it's\n%u4E2D")), QStringLiteral("it's\n中\n"));
}

TEST_F(EncodingPanelTest, LengthLabelCountsGbkBytes) {
  control<QPlainTextEdit>("编辑框_编码前")->setPlainText(QStringLiteral("中a\nb"));
  EXPECT_EQ(control<QLabel>("标签38")->text(), QStringLiteral("文本长度：6"));
}

TEST_F(EncodingPanelTest, LargeInputIsConvertedOffTheUiThread) {
  // Over the 1 MiB threshold, in lines so that the boxes lay it out quickly.
  QString big;
  for (int i = 0; i < 12000; ++i) big += QString(99, QLatin1Char('a' + i % 26)) + QLatin1Char('\n');
  auto* output = control<QPlainTextEdit>("编辑框_编码后");
  auto* button = control<QPushButton>("Base64编码");
  control<QPlainTextEdit>("编辑框_编码前")->setPlainText(big);
  control<QCheckBox>("选择框_极速")->setChecked(true);
  QSignalSpy done(output, &QPlainTextEdit::textChanged);
  button->click();
  // While the worker runs the buttons are disabled and the box says so.
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(output->placeholderText().isEmpty());
  while (!button->isEnabled()) ASSERT_TRUE(done.wait(60000));
  const QString expected = codec::to_multiline(
      codec::encoding_output(codec::EncodingButton::Base64Encode, codec::from_multiline(big), true));
  // The result is one line longer than the box lays out at once: it is shown in part, held whole.
  EXPECT_TRUE(app::control_text(output) == expected);
  EXPECT_TRUE(output->placeholderText().isEmpty());
}

// A text sent to the page with a line too long to lay out is shown in part and read only; the
// buttons convert all of it, the length counts all of it and a line under the box says so.
TEST_F(EncodingPanelTest, ATextShownInPartIsConvertedWhole) {
  auto* input = control<app::LargeTextBox>("编辑框_编码前");
  auto* button = control<QPushButton>("Base64编码");
  const Text big = Text(100000, 'a') + codec::gbk("中\r\n尾");
  input->show_text(big);
  ASSERT_TRUE(input->previewing());
  EXPECT_EQ(control<QLabel>("标签38")->text(), QStringLiteral("文本长度：%1").arg(big.size()));
  QWidget* page = input->parentWidget();
  bool told = false;
  for (auto* label : page->findChildren<QLabel*>())
    told |= !label->isHidden() && label->text().startsWith(QStringLiteral("共 97.7 KB，框中只显示开头且只读"));
  EXPECT_TRUE(told);
  control<QCheckBox>("选择框_极速")->setChecked(false);
  QSignalSpy done(control<QPlainTextEdit>("编辑框_编码后"), &QPlainTextEdit::textChanged);
  button->click();
  while (!button->isEnabled()) ASSERT_TRUE(done.wait(60000));
  EXPECT_TRUE(app::control_text(control("编辑框_编码后")) ==
              codec::to_multiline(codec::encoding_output(codec::EncodingButton::Base64Encode, big, false)));
}
