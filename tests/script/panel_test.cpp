// The sub-page "Js调试" as a user meets it: real widgets offscreen, found by their form names.
#include <gtest/gtest.h>
#include <httplib.h>

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>
#include <fstream>
#include <thread>

#include "codec/qt_text.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "script/script_files.h"
#include "script/script_io.h"
#include "script/script_panel.h"
#include "support/page_test.h"

namespace {

class ScriptPanelTest : public testing_support::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    build(script::build_script_page);
  }
  QsciScintilla* editor(int n = 1) {
    const QByteArray name = "代码编辑框" + QByteArray::number(n);
    return control<QsciScintilla>(name.constData());
  }
  QString log() { return control<QPlainTextEdit>("编辑框_计算")->toPlainText(); }
};

TEST_F(ScriptPanelTest, LoadChooseAndRunInTheSystemEngine) {
  editor()->setText(QStringLiteral("function enc(a, b) {\n  return a + '|' + b;\n}\nfunction now() { return 1; }"));
  click("按钮_加载");
  auto* list = control<QComboBox>("组合框_方法表");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), QStringLiteral("function enc(val,val)"));
  EXPECT_EQ(list->itemData(0).toInt(), 2);
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(log(), QStringLiteral("-->状态：加载成功\n"));

  list->activated(0);
  EXPECT_EQ(control<QLabel>("标签_函数")->text(), QStringLiteral("function enc(a, b)"));
  auto* call = control<QLineEdit>("编辑框_函数");
  EXPECT_EQ(call->text(), QStringLiteral("enc('','')"));
  call->setText(QStringLiteral("enc('你','好')"));
  click("按钮_运行_系统");
  EXPECT_TRUE(log().endsWith(QStringLiteral("-->系统计算结果：你|好\n"))) << log().toStdString();

  // Another tab is another editor; an empty one loads nothing and the list stays.
  control<QTabWidget>("高级选择夹_Js标签")->setCurrentIndex(2);
  editor(3)->setText(QString());
  click("按钮_加载");
  EXPECT_EQ(list->count(), 2);
}

TEST_F(ScriptPanelTest, CopyShortAndLongScripts) {
  editor()->setText(QString(30000, QLatin1Char('a')));
  click("按钮_复制js");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, QStringLiteral("JS常量已经复制"));
  EXPECT_EQ(ui_.messages[0].title, QStringLiteral("代码复制"));
  EXPECT_EQ(ui_.clipboard.size(), 30000);

  editor()->setText(QString(30001, QLatin1Char('a')));
  click("按钮_复制js");
  EXPECT_EQ(ui_.messages.size(), 1u);  // no box: the log says why, and the export dialog opens
  EXPECT_TRUE(log().contains(QStringLiteral("由于Js段长度大于3万")));
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  EXPECT_TRUE(ui_.dialogs[0].save);
  EXPECT_EQ(ui_.dialogs[0].title, QStringLiteral("导出Js文件"));

  ui_.clipboard_refuses = true;
  click("按钮_复制js");
  EXPECT_EQ(ui_.messages.back().text, QStringLiteral("JS常量已经复制失败，请确认是否有权限使用剪辑版"));
  EXPECT_EQ(ui_.messages.back().title, QStringLiteral("错误提示"));
}

TEST_F(ScriptPanelTest, ExportThenImportAndMhjsOpen) {
  const QString path = tmp_.path() + QStringLiteral("/导出.js");
  editor()->setText(QStringLiteral("var s = '中文';"));
  ui_.dialog_answers.push_back(path);
  click("按钮_导出Js");
  EXPECT_TRUE(log().contains(QStringLiteral("-->状态：[") + path + QStringLiteral("]导出成功")));
  std::ifstream in(path.toStdString(), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), codec::gbk("var s = '中文';"));  // GBK bytes

  ui_.dialog_answers.push_back(path);
  click("按钮_清空js");
  EXPECT_EQ(editor()->text(), QString());
  click("按钮_导入js");
  EXPECT_EQ(editor()->text(), QStringLiteral("var s = '中文';"));
  EXPECT_EQ(ui_.dialogs.back().title, QStringLiteral("导入Js文件"));

  const std::string mhjs = (tmp_.path() + QStringLiteral("/a.mhjs")).toStdString();
  std::ofstream(mhjs, std::ios::binary) << script::mhjs_scramble(codec::gbk("function 墨衡(){}"));
  script::open_script_file(context(), mhjs, editor(2));
  EXPECT_EQ(editor(2)->text(), QStringLiteral("function 墨衡(){}"));
  EXPECT_TRUE(log().endsWith(QStringLiteral("-->状态：[") + QString::fromStdString(mhjs) + QStringLiteral("]导入成功\n")));

  // Cancelling the dialogs does nothing.
  const QString before = log();
  click("按钮_导出Js");
  click("按钮_导入js");
  EXPECT_EQ(log(), before);
}

TEST_F(ScriptPanelTest, FindSelectsMatchesInTurn) {
  editor()->setText(QStringLiteral("var ab = 1; abc(); ab = 2; x"));
  control<QLineEdit>("编辑框_查找")->setText(QStringLiteral("ab"));
  control<QCheckBox>("选择框_大小写")->setChecked(true);
  click("按钮_JS查找");
  EXPECT_EQ(editor()->selectedText(), QStringLiteral("ab"));
  int line, from, line2, to;
  editor()->getSelection(&line, &from, &line2, &to);
  EXPECT_EQ(from, 4);
  click("按钮_JS查找");  // "abc" is skipped in whole-word mode
  editor()->getSelection(&line, &from, &line2, &to);
  EXPECT_EQ(from, 19);
  // Regular-expression mode uses the editor's own expressions.
  control<QCheckBox>("选择框_大小写")->setChecked(false);
  control<QLineEdit>("编辑框_查找")->setText(QStringLiteral("a[b]c"));
  click("按钮_JS查找");
  EXPECT_EQ(editor()->selectedText(), QString());  // from position 21 there is none: top, empty
  click("按钮_JS查找");
  EXPECT_EQ(editor()->selectedText(), QStringLiteral("abc"));
}

TEST_F(ScriptPanelTest, GeneratesCallCodeForTheChosenForm) {
  control<QLabel>("标签_函数")->setText(QStringLiteral("function enc(a, b)"));
  control<QComboBox>("组合框_生成代码")->setCurrentIndex(4);
  click("按钮_生成系统代码");
  EXPECT_TRUE(ui_.clipboard.contains(QStringLiteral("string MethodName = \"enc\";")));
  EXPECT_EQ(ui_.messages.back().text, QStringLiteral("代码已经复制，请到C#直接粘贴，JS常量自行复制"));
  control<QComboBox>("组合框_生成代码")->setCurrentIndex(0);
  click("按钮_生成系统代码");
  EXPECT_TRUE(ui_.clipboard.startsWith(QStringLiteral(".版本 2")));
  EXPECT_EQ(ui_.messages.back().text, QStringLiteral("代码已经复制，请到易语言IDE直接粘贴，JS常量自行复制"));
}

TEST_F(ScriptPanelTest, DefaultListFallsBackToCarriedLibraries) {
  editor()->setText(QStringLiteral("// top\n"));
  auto* list = control<QComboBox>("组合框_默认Js");
  list->showPopup();
  list->hidePopup();
  ASSERT_EQ(list->count(), 3);
  list->activated(2);
  EXPECT_TRUE(editor()->text().contains(QStringLiteral("md5"))) << editor()->text().left(80).toStdString();
  EXPECT_GT(editor()->text().size(), 1000);
}

TEST_F(ScriptPanelTest, DefaultListComesFromTheMakersIndexWhenItAnswers) {
  httplib::Server server;
  server.Get("/index.txt", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("sign.js\r\n\r\nmd5.js", "text/plain");
  });
  server.Get("/scripts/md5.js", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("var fromServer = 1;", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  app::config_write("Maker", "ScriptIndex", base + "/index.txt");
  app::config_write("Maker", "ScriptFolder", base + "/scripts/");

  editor()->setText(QString());
  auto* list = control<QComboBox>("组合框_默认Js");
  list->showPopup();
  list->hidePopup();
  ASSERT_EQ(list->count(), 3);  // the empty line is an item too
  EXPECT_EQ(list->itemText(2), QStringLiteral("md5.js"));
  list->activated(2);
  EXPECT_EQ(editor()->text(), QStringLiteral("var fromServer = 1;"));
  list->activated(0);  // a script the folder does not have inserts nothing
  EXPECT_EQ(editor()->text(), QStringLiteral("var fromServer = 1;"));
  server.stop();
  thread.join();
}

TEST_F(ScriptPanelTest, RunBrowserWritesThePageAndOpensIt) {
  editor()->setText(QStringLiteral("function f(){return 1;}"));
  control<QLineEdit>("编辑框_函数")->setText(QStringLiteral("f()"));
  click("按钮_运行_浏览器");
  ASSERT_EQ(ui_.opened_urls.size(), 1u);
  EXPECT_EQ(ui_.opened_urls[0], QString::fromStdString(app::data_directory() + "Js_Test.html"));
}

TEST(ObjectViewer, ListsPropertiesAndMethods) {
  QTreeWidget tree;
  script::TypedValue v;
  v.kind = script::ValueKind::Object;
  v.members = {"alpha", "run()", "beta"};
  script::fill_object_tree(&tree, v);
  QTreeWidgetItem* root = tree.topLevelItem(0);
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->childCount(), 2);  // properties
  EXPECT_EQ(root->child(1)->child(0)->text(0), QStringLiteral("run()"));
}

}  // namespace
