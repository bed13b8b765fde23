// The window as a user meets it: pages, start-up state, shared behaviours, snippet output.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "codec/qt_text.h"
#include "widgets/controls.h"
#include "widgets/large_text_box.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/snippet.h"
#include "foundation/ui_host.h"
#include "services/services.h"
#include "support/started_window.h"
#include "window/main_window.h"
#include "pages/json/json_editor.h"

using testing_support::RecordingUiHost;

namespace {

// A started window over a fresh data directory that records the command-line hand-over.
class WindowTest : public testing_support::StartedWindowTest {
 protected:
  // Installs a hand-over seam that appends each (number, path) pair to opened_ instead of opening
  // an editor, then starts the window with it, so tests can check what the command line handed
  // over and in which order.
  app::MainWindow& start(const std::vector<std::string>& args = {}) {
    app::HandoverSeams seams;
    seams.open_in_editor = [this](int n, const std::string& p) { opened_.emplace_back(n, p); };
    return StartedWindowTest::start(args, &seams);
  }
  // One entry per hand-over call, in call order: the number given by the window and the path as
  // passed.
  std::vector<std::pair<int, std::string>> opened_;
};

// Returns the captions in index order; a null tab widget gives an empty list because the loop
// tests the pointer first, so a missing control fails the comparison instead of crashing.
QStringList captions(QTabWidget* tabs) {
  QStringList out;
  for (int i = 0; tabs && i < tabs->count(); ++i) out << tabs->tabText(i);
  return out;
}

}  // namespace

TEST_F(WindowTest, PagesAndNestedTabControls) {
  app::MainWindow& w = start();
  // The title, the starting size and every caption list below must match exactly, including order.
  EXPECT_EQ(w.windowTitle(), QStringLiteral("墨衡编程助手2.1"));
  EXPECT_EQ(w.size(), QSize(810, 700));
  EXPECT_EQ(captions(control<QTabWidget>("高级选择夹_总导航")),
            (QStringList{"网页提交", "Js模拟调试", "正则表达式", "Json解析", "字符串转换", "软件设置和资源下载"}));
  EXPECT_EQ(captions(control<QTabWidget>("高级选择夹_Js导航")), (QStringList{"Js调试", "RSA加密测试", "AES加密测试"}));
  EXPECT_EQ(captions(control<QTabWidget>("高级选择夹_Js标签")),
            (QStringList{"New0", "New1", "New2", "New3", "New4", "New5"}));
  EXPECT_EQ(captions(control<QTabWidget>("高级选择夹1")),
            (QStringList{"请求结果", "POST参数", "自定义协议头", "返回协议头", "返回Cookie", "生成代码", "POST格式说明"}));
  EXPECT_EQ(captions(control<QTabWidget>("正则_选择夹")), (QStringList{"提示", "搜索文本", "匹配结果", "替换"}));
  // Index 1 of the top navigation is the Js page, the second caption in the list above.
  EXPECT_EQ(control<QTabWidget>("高级选择夹_总导航")->tabToolTip(1), QStringLiteral("用来调试Js方便易语言调用"));

  // Pairs of group-box control name and expected caption, written as UTF-8 and converted with
  // fromUtf8 when compared.
  const std::pair<const char*, const char*> groups[] = {
      {"分组框1", "基本配置"},        {"分组框2", "RSA"},
      {"分组框3", "RSA2"},            {"分组框4", "遍历加解密"},
      {"分组框5", "精准加解密"},      {"分组框6", "软件设置-皮肤"},
      {"分组框7", "版权说明及赞助"},  {"分组框8", "正则万能代码生成"},
      {"分组框9", "软件设置-文件关联"}, {"分组框10", "资源下载"},
  };
  // Streaming the name after the check tells which group box failed.
  for (auto& [name, caption] : groups) EXPECT_EQ(app::control_text(control(name)), QString::fromUtf8(caption)) << name;
}

TEST_F(WindowTest, StartUpStateOfAFreshDataDirectory) {
  start();
  // Names are appended straight onto the returned path, so the test relies on it ending in a
  // separator.
  const std::string dir = app::data_directory();
  // On a fresh directory the start-up unpacks the resource pack far enough to create this folder,
  // and no 1.zip is left in the data directory.
  EXPECT_TRUE(std::filesystem::is_directory(dir + "bootstrap/dist/css"));
  EXPECT_FALSE(std::filesystem::exists(dir + "1.zip"));
  EXPECT_EQ(app::control_text(control("按钮_关联文件")), QStringLiteral("关联文件"));
  EXPECT_EQ(control<QLineEdit>("编辑框_请求地址")->placeholderText(), QStringLiteral("URL地址，动态地址请注意调用格式"));
  EXPECT_EQ(control<QLineEdit>("编辑框_代理信息")->placeholderText(), QStringLiteral("127.0.0.1:8888[user1:pass1]"));
  EXPECT_EQ(control<QLineEdit>("编辑框_上传路径")->placeholderText(),
            QStringLiteral("绝对路径,避免文件夹中携带空格 例如：C:\\1.txt"));
  // Only the start and end of the sample function are pinned, so the string it returns may change
  // without breaking the test.
  const QString sample = app::control_text(control("代码编辑框6"));
  EXPECT_TRUE(sample.startsWith(QStringLiteral("function MoHeng() {\n    return \"")));
  EXPECT_TRUE(sample.endsWith(QStringLiteral("\";\n}")));
  EXPECT_EQ(app::control_text(control("编辑框_Json")), QString());
  EXPECT_EQ(app::control_text(control("标签38")), QString());
}

TEST_F(WindowTest, AssociationCaptionFollowsTheStoredSetting) {
  std::string dir = app::data_directory();
  // The data directory is created and the setting written before start, so the window reads the
  // stored FileName value while it starts up.
  ASSERT_TRUE(app::ensure_directory(dir));
  ASSERT_TRUE(app::config_write("FileName", "FileName", " "));
  start();
  EXPECT_EQ(app::control_text(control("按钮_关联文件")), QStringLiteral("取消关联"));
}

TEST_F(WindowTest, CommandLineFilesGoToTheEditorsInOrder) {
  // The space in the first path shows a path is handed over whole; the paths are numbered from 1
  // in argument order.
  start({"/a b/one.js", "/two.js"});
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[0], (std::pair<int, std::string>{1, "/a b/one.js"}));
  EXPECT_EQ(opened_[1].first, 2);
}

// Each box gets mixed Chinese and ASCII text with the cursor at 1 and no selection; Ctrl+Shift+A
// must leave it unselected, and only plain Ctrl+A selects everything.
TEST_F(WindowTest, SelectAllKeyOnlyWithControlAlone) {
  start();
  for (const char* name : {"编辑框_编码前", "编辑框_请求结果", "正则_表达式", "编辑框_精准IV", "编辑框_RSA模数"}) {
    auto* box = control<QPlainTextEdit>(name);
    box->setPlainText(QStringLiteral("中文 text"));
    QTextCursor c = box->textCursor();
    c.setPosition(1);
    box->setTextCursor(c);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(box->textCursor().hasSelection()) << name;
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->textCursor().selectedText(), QStringLiteral("中文 text")) << name;
  }
  // On an empty box Ctrl+A must neither insert anything nor leave a selection.
  auto* empty = control<QPlainTextEdit>("编辑框_编码后");
  QTest::keyClick(empty, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(empty->toPlainText(), QString());
  EXPECT_FALSE(empty->textCursor().hasSelection());
}

TEST_F(WindowTest, TextLengthCountsGbkBytes) {
  start();
  auto* input = control<QPlainTextEdit>("编辑框_编码前");
  input->setPlainText(QStringLiteral("中文字ab"));
  // Length is counted in GBK bytes: three Chinese characters at 2 bytes each plus "ab" gives 6 + 2
  // = 8.
  EXPECT_EQ(app::control_text(control("标签38")), QStringLiteral("文本长度：8"));
  input->setPlainText(QStringLiteral("a\nb"));  // a line break is CR LF in the program's text
  // "a", CR LF, "b" gives 1 + 2 + 1 = 4.
  EXPECT_EQ(app::control_text(control("标签38")), QStringLiteral("文本长度：4"));
}

TEST_F(WindowTest, SendToButtonsReplaceTheTargetAndSwitchPages) {
  start();
  auto* nav = control<QTabWidget>("高级选择夹_总导航");
  auto* regex_tabs = control<QTabWidget>("正则_选择夹");
  // An empty request result still replaces "old" rather than being skipped.
  app::set_control_text(control("正则_测试文本"), QStringLiteral("old"));
  app::set_control_text(control("编辑框_请求结果"), QString());
  control<QPushButton>("按钮_发送到正则")->click();
  EXPECT_EQ(app::control_text(control("正则_测试文本")), QString());
  // Index 2 of the navigation is the regex page, and index 1 of its inner tabs is the search-text
  // tab.
  EXPECT_EQ(nav->currentIndex(), 2);
  EXPECT_EQ(regex_tabs->currentIndex(), 1);

  app::set_control_text(control("编辑框_请求结果"), QStringLiteral("{\"a\":1}"));
  control<QPushButton>("按钮_发送到Json")->click();
  EXPECT_EQ(app::control_text(control("编辑框_Json")), QStringLiteral("{\"a\":1}"));
  EXPECT_EQ(nav->currentIndex(), 3);
  // The string page's earlier text is replaced, not appended to.
  app::set_control_text(control("编辑框_编码前"), QStringLiteral("previous"));
  control<QPushButton>("按钮_发送到字符串")->click();
  EXPECT_EQ(app::control_text(control("编辑框_编码前")), QStringLiteral("{\"a\":1}"));
  EXPECT_EQ(nav->currentIndex(), 4);
}

// A big answer is shown only in part, yet each page it is sent to gets all of it, line breaks as a
// multi-line box gives them: CR LF as one break (also where the text is converted in pieces and a
// pair falls across two of them), a lone CR kept.
TEST_F(WindowTest, SendToButtonsSendTheWholeOfABigAnswer) {
  start();
  auto* result = control<app::LargeTextBox>("编辑框_请求结果");
  auto* json_editor = control<json::JsonEditor>("编辑框_Json");
  // The GBK part ends in a lone CR; the first appended line starts with "{", which makes the
  // "\"x\" \r{" checked below.
  Text big = Text(65535, 'a') + "\r\n" + codec::gbk("中文 \"x\" ") + "\r";
  while (big.size() <= app::LargeTextBox::kShownWhole) big += codec::gbk("{\"名称\":\"墨衡\"}\r\n");
  // After the last line's CR LF come two more lone CRs around "tail", so the end checks that lone
  // CRs survive.
  big += "\rtail\r";
  result->show_text(big);
  ASSERT_TRUE(result->previewing());
  // The expected text for the Json page is the whole byte text converted the way a multi-line box
  // converts it.
  const QString whole = codec::to_multiline(big);
  ASSERT_TRUE(whole.contains(QStringLiteral("\"x\" \r{")) && whole.endsWith(QStringLiteral("\rtail\r")));

  control<QPushButton>("按钮_发送到Json")->click();
  EXPECT_EQ(control<QTabWidget>("高级选择夹_总导航")->currentIndex(), 3);
  // Pumps events for at most 20 seconds while the result box is busy or the Json editor is
  // filling, and returns whether both have finished, so a stall fails the assertion instead of
  // hanging.
  auto settled = [&] {
    QElapsedTimer t;
    t.start();
    while ((result->busy() || json_editor->filling()) && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !result->busy() && !json_editor->filling();
  };
  ASSERT_TRUE(settled());
  // Compared with == inside EXPECT_TRUE, so a mismatch does not print the whole large text.
  EXPECT_TRUE(json_editor->full_text() == whole);

  // The text and regex pages hold the same big text as the result box, byte for byte, at once.
  for (const char* button : {"按钮_发送到字符串", "按钮_发送到正则"}) {
    control<QPushButton>(button)->click();
    // Sending to these two pages must not leave the result box busy, unlike the Json page, which
    // needed to settle.
    EXPECT_FALSE(result->busy()) << button;
  }
  for (const char* box : {"编辑框_编码前", "正则_测试文本"}) {
    auto* to = control<app::LargeTextBox>(box);
    ASSERT_TRUE(to->previewing()) << box;
    // The comparison is on the raw byte text, not on a converted string.
    EXPECT_TRUE(to->whole_text() == big) << box;
  }
  // The big text is already GBK bytes with CR LF breaks, so the length label shows exactly its
  // byte size.
  EXPECT_EQ(app::control_text(control("标签38")), QStringLiteral("文本长度：%1").arg(big.size()));
}

TEST_F(WindowTest, ResourceLinksOpenTheirAddresses) {
  start();
  // The address is written after start, so the button must read the setting when clicked, not when
  // the window starts.
  ASSERT_TRUE(app::config_write("Maker", "ModuleDownload", "http://127.0.0.1:9/module"));
  control<QPushButton>("按钮_墨衡模块")->click();
  control<QPushButton>("按钮_易语言")->click();
  QWidget* banner = control("图片框2");
  // Of the two clicks on the banner, only one may open an address: three clicks that open in all
  // make the three recorded URLs, the last being the Forum setting.
  QTest::mouseClick(banner, Qt::RightButton);
  QTest::mouseClick(banner, Qt::LeftButton);
  ASSERT_EQ(ui_.opened_urls.size(), 3u);
  EXPECT_EQ(ui_.opened_urls[0], QStringLiteral("http://127.0.0.1:9/module"));
  EXPECT_EQ(ui_.opened_urls[2], codec::to_qstring(app::maker_setting("Forum")));
  EXPECT_TRUE(app::control_text(control("标签40")).startsWith(QStringLiteral("点击下方图片可以快速联系QQ:")));
}

// A desktop without a browser: the link is reported in the window with its address, which the
// message lets the user select and copy.
TEST_F(WindowTest, ALinkThatCannotBeOpenedIsReportedWithItsAddress) {
  start();
  ASSERT_TRUE(app::config_write("Maker", "V8Download", "http://127.0.0.1:9/v8"));
  // With open_fails set, the recording host reports that opening failed, and the window must show
  // one warning whose last line is the address.
  ui_.open_fails = true;
  control<QPushButton>("按钮_V8模块")->click();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::Warning);
  EXPECT_TRUE(ui_.messages[0].text.contains(QStringLiteral("无法打开浏览器"))) << ui_.messages[0].text.toStdString();
  EXPECT_TRUE(ui_.messages[0].text.endsWith(QStringLiteral("\nhttp://127.0.0.1:9/v8")));
  ui_.open_fails = false;
  control<QPushButton>("按钮_V8模块")->click();
  // Once opening succeeds again, a click adds no further message.
  EXPECT_EQ(ui_.messages.size(), 1u);
}

// Where the desktop's opener runs but finds nothing to open with, it only says so on standard
// error; the program's host watches it end and tells the user.
TEST(QtUiHost, AnOpenerThatFailsIsReported) {
  // Overrides only message_box: it records each text and answers Ok, so no dialog is shown while
  // the rest of QtUiHost runs unchanged.
  struct Recording : app::QtUiHost {
    app::MessageAnswer message_box(const QString& text, const QString&, app::MessageIcon, app::MessageButtons) override {
      texts << text;
      return app::MessageAnswer::Ok;
    }
    QStringList texts;
  };
  QTemporaryDir bin;
  ASSERT_TRUE(app::write_file(bin.path().toStdString() + "/xdg-open", "#!/bin/sh\necho 'no method available' >&2\nexit 3\n"));
  ASSERT_TRUE(QFile::setPermissions(bin.path() + "/xdg-open", QFile::ReadOwner | QFile::ExeOwner));
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toUtf8() + ":" + path);
  Recording host;
  // open_url still returns true because the opener started; the failure shows up later as a
  // message, hence the wait of up to 30 seconds.
  EXPECT_TRUE(host.open_url(QStringLiteral("http://127.0.0.1:9/forum")));
  EXPECT_TRUE(QTest::qWaitFor([&host] { return !host.texts.isEmpty(); }, 30000));
  // PATH is restored before the assertions that follow, so a failing ASSERT cannot leave the
  // changed PATH in place for later tests.
  qputenv("PATH", path);
  ASSERT_EQ(host.texts.size(), 1);
  EXPECT_TRUE(host.texts[0].endsWith(QStringLiteral("http://127.0.0.1:9/forum")));
}

// A resource pack that cannot be unpacked is reported when the window starts, and the window starts.
TEST_F(WindowTest, APackThatCannotBeUnpackedIsReportedAtStartUp) {
  const std::string dir = tmp_.path().toStdString() + "/data/";
  std::filesystem::create_directories(dir);
  // Making bootstrap a symbolic link inside the data directory is what makes unpacking fail; the
  // warning must name symbolic links, and the window must still come up with its title.
  std::filesystem::create_symlink(tmp_.path().toStdString(), dir + "bootstrap");
  app::MainWindow& w = start();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::Warning);
  EXPECT_TRUE(ui_.messages[0].text.contains(QStringLiteral("资源包未能解压"))) << ui_.messages[0].text.toStdString();
  EXPECT_TRUE(ui_.messages[0].text.contains(QStringLiteral("符号链接")));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("墨衡编程助手2.1"));
}

// At the starting size every frame of the settings page is whole inside its page, and the skin
// label's recommended numbers stay on one line.
TEST_F(WindowTest, SettingsPageFitsAtTheStartingSize) {
  app::MainWindow& w = start();
  // The window is shown and events processed so layouts have run and geometries are real before
  // they are measured.
  w.show();
  control<QTabWidget>("高级选择夹_总导航")->setCurrentIndex(5);
  QApplication::processEvents();
  QWidget* page = control<QTabWidget>("高级选择夹_总导航")->currentWidget();
  for (const char* name : {"分组框6", "分组框9", "分组框10", "分组框7", "图片框2"}) {
    QWidget* frame = control(name);
    // Each frame's geometry, in its parent's coordinates, must lie inside the page's own
    // rectangle; on failure the right edges are printed.
    EXPECT_TRUE(page->rect().contains(frame->geometry())) << name << " " << frame->geometry().right() << " > "
                                                          << page->rect().right();
  }
  for (const char* name : {"标签34", "标签40"}) {
    auto* label = control<QLabel>(name);
    // If the text's advance in the label's font is no wider than the contents rectangle, it fits
    // on one line without wrapping or clipping.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << name;
    EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << name;
  }
}

TEST(Snippet, EmptySnippetIsCopiedAndReported) {
  RecordingUiHost ui;
  // Even empty text counts as copied: one clipboard write of an empty string, a true return and
  // one message.
  EXPECT_TRUE(app::copy_snippet(ui, Text(), app::kCipherSnippet));
  EXPECT_EQ(ui.clipboard_writes, 1);
  EXPECT_EQ(ui.clipboard, QString());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, QStringLiteral("代码已经复制，请到易语言IDE直接粘贴"));
  EXPECT_EQ(ui.messages[0].title, QStringLiteral("代码复制"));
}

TEST(Snippet, MessagesOfTheProducers) {
  struct Case {
    const app::SnippetMessages* row;
    bool refuse;
    const char* text;
    const char* title;
    app::MessageIcon icon;
  };
  // Each row gives the message set, whether the clipboard refuses, and the expected text, title
  // and icon; the first regex row's text begins with the copied snippet followed by CR LF.
  const Case cases[] = {
      {&app::kRegexSnippet, false, ".版本 2\r\n代码已经复制到剪辑板，请粘贴使用！\r\n请自行复制表达式到易语言常量中", "墨衡助手",
       app::MessageIcon::None},
      {&app::kRegexSnippet, true, "复制代码失败，请确认是否有权限使用剪辑版", "错误提示", app::MessageIcon::None},
      {&app::kJsonConstant, true, "Json常量已经复制，请确认是否有权限使用剪辑版", "错误提示", app::MessageIcon::None},
      {&app::kRequestSnippet, false, "已复制代码到剪辑版，请到易语言IDE粘贴使用", "提示", app::MessageIcon::Information},
      {&app::kRequestSnippet, true, "复制失败，请自行到代码区域复制使用", "提示", app::MessageIcon::Information},
      {&app::kScriptCallCSharp, false, "代码已经复制，请到C#直接粘贴，JS常量自行复制", "代码复制",
       app::MessageIcon::None},
  };
  for (const Case& c : cases) {
    RecordingUiHost ui;
    ui.clipboard_refuses = c.refuse;
    // copy_snippet returns true exactly when the clipboard accepts; the GBK input must arrive on
    // the clipboard as the decoded Unicode text.
    EXPECT_EQ(app::copy_snippet(ui, codec::gbk(".版本 2"), *c.row), !c.refuse);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(ui.messages[0].title, QString::fromUtf8(c.title));
    EXPECT_EQ(ui.messages[0].icon, c.icon);
    if (!c.refuse) EXPECT_EQ(ui.clipboard, QStringLiteral(".版本 2"));
  }
}

// A short text makes a narrow box; its title bar (larger bold font, icon, three buttons) must still
// fit the whole title, with or without an icon (setting one lays the box out anew).
TEST(MessageBox, IsWideEnoughForItsTitle) {
  // Each icon setting is paired with each title, since setting an icon lays the box out again.
  for (app::MessageIcon icon : {app::MessageIcon::None, app::MessageIcon::Information}) {
    for (const char* title : {"代码复制", "错误提示"}) {
      int width = 0, needed = 0;
      // The zero-delay timer fires once the message box's modal loop is running; it measures the
      // box and accepts it so message_box returns. If no box is active, needed stays 0 and the
      // next assertion fails.
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        QFont font = box->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.25);
        // The title width in a bold font 1.25 times larger, plus 46 for each of the three
        // title-bar buttons.
        needed = QFontMetrics(font).horizontalAdvance(QString::fromUtf8(title)) + 3 * 46;
        width = box->width();
        box->accept();
      });
      app::QtUiHost ui;
      ui.message_box(QStringLiteral("已复制"), QString::fromUtf8(title), icon, app::MessageButtons::Ok);
      ASSERT_GT(needed, 0) << "no message box was shown";
      EXPECT_GE(width, needed) << title;
    }
  }
}
