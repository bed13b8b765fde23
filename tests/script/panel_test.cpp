// The sub-page "Js调试" as a user meets it: real widgets offscreen, found by their form names.
#include <gtest/gtest.h>
#include <httplib.h>

#include <Qsci/qsciscintilla.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <thread>

#include "codec/qt_text.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "pages/script/script_files.h"
#include "script/script_io.h"
#include "script/script_engine.h"
#include "pages/script/script_panel.h"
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
  script::ScriptRuns* runs() { return script::script_runs(page_.get()); }
  // Clicks a button that starts a run on the script thread and waits for the run's result.
  void run(const char* name) {
    QSignalSpy finished(runs(), &script::ScriptRuns::run_finished);
    click(name);
    ASSERT_TRUE(runs()->running()) << name;
    ASSERT_TRUE(finished.wait(60000)) << name;
    EXPECT_FALSE(runs()->running());
  }
  QString last_line() { return log().trimmed().section(QLatin1Char('\n'), -1); }
  QString label() { return control<QLabel>("标签_函数")->text(); }
  QString call() { return control<QLineEdit>("编辑框_函数")->text(); }
};

// A loopback port that takes connections and never answers them.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      ADD_FAILURE() << "no loopback socket";
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Counts timer ticks: the window's event loop is alive while it goes up.
struct Ticker {
  QTimer timer;
  int ticks = 0;
  Ticker() {
    QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
    timer.start(5);
  }
  // Lets the event loop run until the timer has ticked `n` more times.
  bool ticks_while(int n, const std::function<bool()>& busy) {
    const int until = ticks + n;
    return QTest::qWaitFor([&] { return ticks >= until || !busy(); }, 30000) && ticks >= until && busy();
  }
};

TEST_F(ScriptPanelTest, LoadChooseAndRunInTheSystemEngine) {
  editor()->setText(QStringLiteral("function enc(a, b) {\n  return a + '|' + b;\n}\nfunction now() { return 1; }"));
  run("按钮_加载");
  auto* list = control<QComboBox>("组合框_方法表");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), QStringLiteral("function enc(val,val)"));
  EXPECT_EQ(list->itemData(0).toInt(), 2);
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(log(), QStringLiteral("-->状态：加载成功\n"));

  list->activated(1);
  EXPECT_EQ(label(), QStringLiteral("function now()"));
  list->activated(0);
  EXPECT_EQ(label(), QStringLiteral("function enc(a, b)"));
  EXPECT_EQ(call(), QStringLiteral("enc('','')"));
  control<QLineEdit>("编辑框_函数")->setText(QStringLiteral("enc('你','好')"));
  run("按钮_运行_系统");
  EXPECT_TRUE(log().endsWith(QStringLiteral("-->系统计算结果：你|好\n"))) << log().toStdString();

  // Another tab is another editor; an empty one loads nothing and the list and choice stay.
  control<QTabWidget>("高级选择夹_Js标签")->setCurrentIndex(2);
  editor(3)->setText(QString());
  run("按钮_加载");
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(label(), QStringLiteral("function enc(a, b)"));
}

TEST_F(ScriptPanelTest, ListLabelAndCallFollowEveryLoad) {
  auto* list = control<QComboBox>("组合框_方法表");
  // Right after loading, the shown function is the one a run calls.
  editor()->setText(QStringLiteral("function first() { return 'one'; }\nfunction second(x) { return x; }"));
  run("按钮_加载");
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(label(), QStringLiteral("function first()"));
  EXPECT_EQ(call(), QStringLiteral("first()"));
  run("按钮_运行_系统");
  EXPECT_TRUE(log().endsWith(QStringLiteral("-->系统计算结果：one\n"))) << log().toStdString();

  // Another script: the label and call follow its first function, not the last one chosen.
  list->activated(1);
  editor()->setText(QStringLiteral("function other(p, q) { return p + q; }"));
  run("按钮_加载");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(label(), QStringLiteral("function other(p, q)"));
  EXPECT_EQ(call(), QStringLiteral("other('','')"));

  // A failed load keeps them; a script without functions clears them.
  editor()->setText(QStringLiteral("function broken( {"));
  run("按钮_加载");
  EXPECT_EQ(label(), QStringLiteral("function other(p, q)"));
  editor()->setText(QStringLiteral("var only = 1;"));
  run("按钮_加载");
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(label(), QString());
  EXPECT_EQ(call(), QString());
}

// The system engine, V8 and a load each running a script that never ends: the window goes on
// processing events, shows the run, and the stop button (or Esc) ends it with the script kept.
TEST_F(ScriptPanelTest, AnEndlessRunLeavesTheWindowWorkingAndStopEndsIt) {
  app::config_write("Script", "TimeoutMs", "600000");
  services_->v8().initialize();
  ASSERT_TRUE(services_->v8().ready()) << "node is needed for the V8 run";
  page_->show();
  page_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page_.get()));  // Esc is a shortcut of the active window
  struct Case {
    const char* button;
    const char* script;
    bool loaded_first;
    bool escape;
    const char* logged;  // what the run itself says about the stop
  };
  const Case cases[] = {
      {"按钮_运行_系统", "function spin() { for (;;) {} }", true, false, "脚本已被停止运行"},
      {"按钮_运行_V8", "function spin() { for (;;) {} }", false, true, "运行已被停止"},
      {"按钮_加载", "for (;;) {}\nfunction spin() {}", false, false, "脚本已被停止运行"},
      {"按钮_处理计算结果为假", "for (;;) {}", false, true, "脚本已被停止运行"},
  };
  for (const Case& c : cases) {
    const QString script = QString::fromUtf8(c.script);
    editor()->setText(script);
    if (c.loaded_first) run("按钮_加载");
    control<QLineEdit>("编辑框_函数")->setText(QStringLiteral("spin()"));
    QSignalSpy finished(runs(), &script::ScriptRuns::run_finished);
    click(c.button);
    Ticker ticker;
    ASSERT_TRUE(ticker.ticks_while(10, [&] { return runs()->running(); })) << c.button << log().toStdString();
    EXPECT_TRUE(control<QWidget>("外形框_运行")->isVisible()) << c.button;
    EXPECT_TRUE(control<QLabel>("标签_运行状态")->text().contains(QStringLiteral("已用"))) << c.button;
    EXPECT_FALSE(control<QPushButton>(c.button)->isEnabled()) << c.button;
    if (c.escape) QTest::keyClick(editor(), Qt::Key_Escape);
    else click("按钮_停止运行");
    ASSERT_TRUE(finished.wait(10000)) << c.button;
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << c.button;
    EXPECT_FALSE(control<QWidget>("外形框_运行")->isVisible()) << c.button;
    EXPECT_TRUE(control<QPushButton>(c.button)->isEnabled()) << c.button;
    EXPECT_TRUE(last_line().startsWith(
        QStringLiteral("-->状态：已停止运行（%1，用时 ").arg(control<QPushButton>(c.button)->text())))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << c.button << log().toStdString();
    EXPECT_EQ(editor()->text(), script) << c.button;
    EXPECT_FALSE(editor()->isReadOnly());
  }
}

// One engine for the whole page: a run after a stopped one works, and a run of another tab while
// one runs is refused by the disabled buttons, not queued.
TEST_F(ScriptPanelTest, TheEngineServesTheNextRunAfterAStop) {
  app::config_write("Script", "TimeoutMs", "600000");
  editor()->setText(QStringLiteral("function spin() { for (;;) {} }\nfunction ok() { return 7; }"));
  run("按钮_加载");
  control<QLineEdit>("编辑框_函数")->setText(QStringLiteral("spin()"));
  QSignalSpy finished(runs(), &script::ScriptRuns::run_finished);
  click("按钮_运行_系统");
  ASSERT_TRUE(runs()->running());
  control<QTabWidget>("高级选择夹_Js标签")->setCurrentIndex(1);
  editor(2)->setText(QStringLiteral("function x() { return 1; }"));
  click("按钮_加载");  // disabled: nothing starts
  control<QTabWidget>("高级选择夹_Js标签")->setCurrentIndex(0);
  runs()->stop();
  ASSERT_TRUE(finished.wait(10000));
  control<QLineEdit>("编辑框_函数")->setText(QStringLiteral("ok()"));
  run("按钮_运行_系统");
  EXPECT_TRUE(log().endsWith(QStringLiteral("-->系统计算结果：7\n"))) << log().toStdString();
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

// What 导出Js writes, 导入js reads back: a bare name becomes a .js file, only .mhjs is scrambled.
TEST_F(ScriptPanelTest, ExportedScriptsImportAsTheyWere) {
  const QString script = QStringLiteral("var s = '中文';\nfunction f() { return s; }");
  struct Case {
    const char* chosen;
    const char* written;
    bool scrambled;
  };
  const Case cases[] = {{"/导出", "/导出.js", false}, {"/plain.js", "/plain.js", false}, {"/packed.mhjs", "/packed.mhjs", true}};
  auto* tabs = control<QTabWidget>("高级选择夹_Js标签");
  for (const Case& c : cases) {
    const QString written = tmp_.path() + QString::fromUtf8(c.written);
    tabs->setCurrentIndex(0);
    editor(1)->setText(script);
    ui_.dialog_answers.push_back(tmp_.path() + QString::fromUtf8(c.chosen));
    click("按钮_导出Js");
    EXPECT_TRUE(last_line() == QStringLiteral("-->状态：[") + written + QStringLiteral("]导出成功")) << log().toStdString();
    std::ifstream in(written.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes == codec::gbk(script.toStdString()), !c.scrambled) << c.chosen;

    tabs->setCurrentIndex(1);
    editor(2)->setText(QStringLiteral("old"));
    ui_.dialog_answers.push_back(written);
    click("按钮_导入js");
    EXPECT_EQ(editor(2)->text(), script) << c.chosen;
    EXPECT_EQ(last_line(), QStringLiteral("-->状态：[") + written + QStringLiteral("]导入成功"));
  }
  EXPECT_TRUE(ui_.dialogs[0].qt_filter.contains(QStringLiteral("*.mhjs")));

  // A .mhjs file handed over on the command line opens the same way.
  const std::string mhjs = (tmp_.path() + QStringLiteral("/a.mhjs")).toStdString();
  std::ofstream(mhjs, std::ios::binary) << script::mhjs_scramble(codec::gbk("function 墨衡(){}"));
  script::open_script_file(context(), mhjs, editor(3));
  EXPECT_EQ(editor(3)->text(), QStringLiteral("function 墨衡(){}"));
  EXPECT_EQ(last_line(), QStringLiteral("-->状态：[") + QString::fromStdString(mhjs) + QStringLiteral("]导入成功"));

  // Cancelling the dialogs does nothing.
  const QString before = log();
  click("按钮_导出Js");
  click("按钮_导入js");
  EXPECT_EQ(log(), before);
}

TEST_F(ScriptPanelTest, AnImportThatCannotBeReadIsReportedAndKeepsTheText) {
  editor()->setText(QStringLiteral("keep me"));
  for (const QString& path : {tmp_.path(), tmp_.path() + QStringLiteral("/missing.js")}) {
    ui_.dialog_answers.push_back(path);
    click("按钮_导入js");
    EXPECT_EQ(editor()->text(), QStringLiteral("keep me"));
    EXPECT_TRUE(last_line().startsWith(QStringLiteral("-->状态：[") + path + QStringLiteral("]导入失败："))) << log().toStdString();
  }
  EXPECT_FALSE(log().contains(QStringLiteral("导入成功")));
}

// Every transform that replaces the text shows the result from its start, even after a long line
// was scrolled far to the right.
TEST_F(ScriptPanelTest, ATransformShowsItsResultFromTheStart) {
  services_->v8().initialize();
  page_->show();
  const QString padding(3000, QLatin1Char('x'));
  const std::pair<const char*, QString> cases[] = {
      {"按钮_压缩", QStringLiteral("var a = '") + padding + QStringLiteral("';   var b = 1;")},
      {"按钮_格式化代码", QStringLiteral("var a = '") + padding + QStringLiteral("'; var b = 1;")},
      {"按钮_eval加密", QStringLiteral("var a = '") + padding + QStringLiteral("'; var b = 1;")},
      {"按钮_解密Jsfuck", QStringLiteral("(![]+[])[+[]]") + QStringLiteral("+[]").repeated(1000)},
  };
  for (const auto& [button, text] : cases) {
    editor()->setText(text);
    editor()->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 20000UL);
    ASSERT_GT(editor()->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0) << button;
    run(button);
    EXPECT_NE(editor()->text(), text) << button;
    EXPECT_EQ(editor()->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0) << button;
  }
  EXPECT_EQ(editor()->text(), QStringLiteral("f"));  // what the JSFuck line decodes to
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
  auto fetched = [list] { return QTest::qWaitFor([list] { return list->isEnabled(); }, 30000); };
  list->showPopup();
  EXPECT_FALSE(list->isEnabled());  // busy until the index arrives
  ASSERT_TRUE(fetched());
  list->hidePopup();
  ASSERT_EQ(list->count(), 3);  // the empty line is an item too
  EXPECT_EQ(list->itemText(2), QStringLiteral("md5.js"));
  list->activated(2);
  ASSERT_TRUE(fetched());
  EXPECT_EQ(editor()->text(), QStringLiteral("var fromServer = 1;"));
  list->activated(0);  // a script the folder does not have inserts nothing, and says so
  ASSERT_TRUE(fetched());
  EXPECT_EQ(editor()->text(), QStringLiteral("var fromServer = 1;"));
  EXPECT_TRUE(last_line().startsWith(QStringLiteral("-->提示：获取默认脚本[sign.js]失败：服务器应答 HTTP 404")))
      << log().toStdString();
  server.stop();
  thread.join();
}

// A script index that never answers keeps the list busy, not the window; when the connection
// ends the failure is reported and the carried libraries are listed.
TEST_F(ScriptPanelTest, TheScriptListFetchLeavesTheWindowWorking) {
  auto server = std::make_unique<SilentServer>();
  app::config_write("Maker", "ScriptIndex", server->base() + "/index.txt");
  auto* list = control<QComboBox>("组合框_默认Js");
  list->showPopup();
  Ticker ticker;
  ASSERT_TRUE(ticker.ticks_while(10, [list] { return !list->isEnabled(); }));
  EXPECT_EQ(list->placeholderText(), QStringLiteral("正在获取默认脚本列表……"));
  server.reset();  // closing the port resets the waiting connection
  ASSERT_TRUE(QTest::qWaitFor([list] { return list->isEnabled(); }, 30000));
  EXPECT_EQ(list->count(), 3);
  EXPECT_TRUE(last_line().startsWith(QStringLiteral("-->提示：默认脚本列表获取失败（"))) << log().toStdString();
}

TEST_F(ScriptPanelTest, RunBrowserWritesThePageAndOpensIt) {
  editor()->setText(QStringLiteral("function f(){return 1;}"));
  control<QLineEdit>("编辑框_函数")->setText(QStringLiteral("f()"));
  click("按钮_运行_浏览器");
  ASSERT_EQ(ui_.opened_urls.size(), 1u);
  EXPECT_EQ(ui_.opened_urls[0], QString::fromStdString(app::data_directory() + "Js_Test.html"));
  EXPECT_TRUE(ui_.messages.empty());

  // A desktop without a browser: the page says so, with the written page's path to copy.
  ui_.open_fails = true;
  click("按钮_运行_浏览器");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::Warning);
  EXPECT_TRUE(ui_.messages[0].text.endsWith(QString::fromStdString("\n" + app::data_directory() + "Js_Test.html")))
      << ui_.messages[0].text.toStdString();
}

TEST(ObjectViewer, ShowsEachMembersValueAndOpensNestedOnes) {
  script::ScriptEngine engine;
  const script::TypedValue v = engine.eval_typed(codec::gbk(
      "var o = {name: '墨衡', n: 2.5, ok: true, none: null, list: [1, 'a'], inner: {deep: {x: 1}}, run: function () {}};"
      "o.me = o; o"));
  QTreeWidget tree;
  script::fill_object_tree(&tree, v);
  QTreeWidgetItem* root = tree.topLevelItem(0);
  ASSERT_EQ(root->childCount(), 2);
  QTreeWidgetItem* properties = root->child(0);
  auto row = [](QTreeWidgetItem* parent, const char* name) -> QTreeWidgetItem* {
    for (int i = 0; i < parent->childCount(); ++i)
      if (parent->child(i)->text(0) == QString::fromUtf8(name)) return parent->child(i);
    ADD_FAILURE() << name;
    return nullptr;
  };
  struct Case {
    const char* name;
    const char* value;
    const char* kind;
  };
  const Case cases[] = {{"name", "墨衡", "文本"}, {"n", "2.5", "数值"},     {"ok", "true", "逻辑"},
                        {"none", "null", "null"}, {"list", "[2 项]", "数组"}, {"me", "[循环引用]", "对象"}};
  for (const Case& c : cases) {
    QTreeWidgetItem* r = row(properties, c.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text(1), QString::fromUtf8(c.value)) << c.name;
    EXPECT_EQ(r->text(2), QString::fromUtf8(c.kind)) << c.name;
  }
  QTreeWidgetItem* inner = row(properties, "inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(inner->isExpanded());  // nested objects open on demand
  EXPECT_EQ(row(row(inner, "deep"), "x")->text(1), QStringLiteral("1"));
  EXPECT_EQ(row(row(properties, "list"), "1")->text(1), QStringLiteral("a"));
  EXPECT_EQ(root->child(1)->child(0)->text(0), QStringLiteral("run()"));
}

}  // namespace

namespace {

TEST_F(ScriptPanelTest, TheBrowserEnvironmentBoxTakesTheRequestPagesFields) {
  // The request page's fields, as the window holds them beside this page.
  auto* url = new QLineEdit(page_.get());
  url->setObjectName(QStringLiteral("编辑框_请求地址"));
  url->setText(QStringLiteral("https://shop.example.com/item?id=9"));
  auto* cookie = new QLineEdit(page_.get());
  cookie->setObjectName(QStringLiteral("编辑框_Cookie"));
  cookie->setText(QStringLiteral("uid=42"));
  editor()->setText(QStringLiteral("function sign() { return location.hostname + '|' + document.cookie + '|' + "
                                   "(navigator.userAgent.indexOf('Mozilla/5.0') === 0); }"));
  control<QCheckBox>("选择框_浏览器环境")->setChecked(true);
  run("按钮_加载");
  control<QLineEdit>("编辑框_函数")->setText(QStringLiteral("sign()"));
  run("按钮_运行_系统");
  EXPECT_TRUE(log().endsWith(QStringLiteral("-->系统计算结果：shop.example.com|uid=42|true\n"))) << log().toStdString();
}

TEST_F(ScriptPanelTest, DeobfuscationTakesOffEachLayerAsOneUndoStep) {
  const QString source = QStringLiteral("function sign(a) { return a + 'k'; }");
  QString once = QStringLiteral("eval(unescape('");
  for (const QChar c : source) once += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
  once += QStringLiteral("'))");
  const QString twice = QStringLiteral("eval(\"") + QString(once).replace(QStringLiteral("'"), QStringLiteral("\\x27")) +
                        QStringLiteral("\")");
  editor()->setText(twice);
  run("按钮_解混淆");
  EXPECT_EQ(editor()->text(), source);
  EXPECT_TRUE(log().contains(QStringLiteral("第2层：URL编码的eval"))) << log().toStdString();
  editor()->undo();
  EXPECT_EQ(editor()->text(), once);
  editor()->undo();
  EXPECT_EQ(editor()->text(), twice);
}

}  // namespace
