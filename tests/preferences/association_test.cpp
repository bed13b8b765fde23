// File association in temporary XDG folders: what association writes, that the desktop's own
// tools read it, that removal leaves nothing of ours and keeps what others wrote, refused names,
// and the button in the window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "codec/qt_text.h"
#include "widgets/controls.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "preferences/association.h"
#include "services/services.h"
#include "support/recording_ui_host.h"
#include "window/main_window.h"

namespace {

std::string slurp(const std::string& path) { return app::read_file(path); }

bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Every file under a folder that mentions us.
QStringList files_mentioning_us(const QString& root) {
  QStringList hits;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && (f.readAll().contains("moheng") || path.contains(QStringLiteral("moheng")))) {
      hits << path;
    }
  }
  return hits;
}

class Association : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    dirs_.data_home = root_.path().toStdString() + "/data/";
    dirs_.config_home = root_.path().toStdString() + "/config/";
    qputenv("MOHENG_DATA_DIR", root_.path().toUtf8() + "/app/");
    app::reset_data_directory();
  }
  void TearDown() override {
    qunsetenv("MOHENG_DATA_DIR");
    app::reset_data_directory();
  }
  std::string desktop() const { return slurp(dirs_.data_home + "applications/moheng-assistant.desktop"); }
  std::string mimeapps() const { return slurp(dirs_.config_home + "mimeapps.list"); }

  QTemporaryDir root_;
  app::XdgDirs dirs_;
  const std::string program_ = "/opt/mo heng/bin/moheng";
};

TEST(AssociationItems, SplitAndCheck) {
  EXPECT_EQ(app::association_items("js;mhjs;"), (std::vector<Text>{"js", "mhjs"}));
  EXPECT_EQ(app::association_items("js;;htm|html"), (std::vector<Text>{"js", "htm|html"}));
  EXPECT_TRUE(app::association_items("").empty());
  EXPECT_EQ(app::item_extensions("htm|html"), (std::vector<Text>{"htm", "html"}));
  EXPECT_EQ(app::association_mime_type("htm|html"), "application/x-moheng-htm+html");
  EXPECT_EQ(app::association_mime_type("JS"), "application/x-moheng-js");
  for (const char* ok : {"js", "mhjs", "htm|html", "tar.gz", "my-ext_2"}) EXPECT_TRUE(app::association_item_allowed(ok)) << ok;
  for (const char* bad : {"../x", "a/b", "a b", "js\"", "a$b", "*", "ab;"}) EXPECT_FALSE(app::association_item_allowed(bad)) << bad;
  EXPECT_FALSE(app::association_item_allowed(codec::gbk("脚本")));
}

TEST_F(Association, WritesPackagesDesktopFileAndDefaults) {
  auto outcome = app::run_association("js;mhjs;", false, program_, dirs_);
  EXPECT_TRUE(outcome.refused.empty());
  EXPECT_TRUE(outcome.setting_written);
  EXPECT_EQ(app::config_read("FileName", "FileName"), "js;mhjs;");
  outcome = app::run_association("htm|html", false, program_, dirs_);
  EXPECT_EQ(app::config_read("FileName", "FileName"), "htm|html");

  const std::string js = slurp(dirs_.data_home + "mime/packages/moheng-js.xml");
  EXPECT_NE(js.find("<mime-type type=\"application/x-moheng-js\">"), std::string::npos);
  EXPECT_NE(js.find("<glob pattern=\"*.js\" weight=\"80\"/>"), std::string::npos);
  EXPECT_NE(js.find(codec::utf8(codec::gbk("墨衡助手文件"))), std::string::npos);
  const std::string htm = slurp(dirs_.data_home + "mime/packages/moheng-htm+html.xml");
  EXPECT_NE(htm.find("<glob pattern=\"*.htm\" weight=\"80\"/>"), std::string::npos);
  EXPECT_NE(htm.find("<glob pattern=\"*.html\" weight=\"80\"/>"), std::string::npos);
  EXPECT_EQ(htm.find("<mime-type ", htm.find("<mime-type ") + 1), std::string::npos);  // one type

  EXPECT_TRUE(has_line(desktop(), "MimeType=application/x-moheng-js;application/x-moheng-mhjs;application/x-moheng-htm+html;"));
  EXPECT_TRUE(has_line(desktop(), "Exec=\"/opt/mo heng/bin/moheng\" %f")) << desktop();
  for (const char* type : {"js", "mhjs", "htm+html"}) {
    EXPECT_TRUE(has_line(mimeapps(), std::string("application/x-moheng-") + type + "=moheng-assistant.desktop;")) << type;
  }

  // The desktop's own tools read what we wrote.
  if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
    const std::string globs = slurp(dirs_.data_home + "mime/globs2");
    for (const char* g : {"80:application/x-moheng-js:*.js", "80:application/x-moheng-mhjs:*.mhjs",
                          "80:application/x-moheng-htm+html:*.htm", "80:application/x-moheng-htm+html:*.html"}) {
      EXPECT_NE(globs.find(g), std::string::npos) << g;
    }
  }
  if (!QStandardPaths::findExecutable("update-desktop-database").isEmpty()) {
    EXPECT_NE(slurp(dirs_.data_home + "applications/mimeinfo.cache").find("application/x-moheng-js=moheng-assistant.desktop;"),
              std::string::npos);
  }
  if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
    EXPECT_EQ(QProcess::execute(QStringLiteral("desktop-file-validate"),
                                {QString::fromStdString(dirs_.data_home + "applications/moheng-assistant.desktop")}),
              0);
  }
}

TEST_F(Association, AssociatingTwiceChangesNothing) {
  app::run_association("js;mhjs;", false, program_, dirs_);
  const std::string d1 = desktop(), m1 = mimeapps(), p1 = slurp(dirs_.data_home + "mime/packages/moheng-js.xml");
  app::run_association("js;mhjs;", false, program_, dirs_);
  EXPECT_EQ(desktop(), d1);
  EXPECT_EQ(mimeapps(), m1);
  EXPECT_EQ(slurp(dirs_.data_home + "mime/packages/moheng-js.xml"), p1);
}

TEST_F(Association, RemovalLeavesNothingOfOursAndKeepsTheRest) {
  const std::string others =
      "[Default Applications]\ntext/plain=org.gnome.TextEditor.desktop\n\n[Added Associations]\n"
      "image/png=viewer.desktop;\n";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dirs_.config_home)));
  ASSERT_TRUE(app::write_file(dirs_.config_home + "mimeapps.list", others));

  app::run_association("js;mhjs;", false, program_, dirs_);
  app::run_association("htm|html", false, program_, dirs_);
  ASSERT_FALSE(files_mentioning_us(root_.path() + "/data").isEmpty());

  // Removing one item keeps the others.
  auto outcome = app::run_association("mhjs", true, program_, dirs_);
  EXPECT_TRUE(outcome.setting_written);
  EXPECT_EQ(app::config_read("FileName", "FileName"), "");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dirs_.data_home + "mime/packages/moheng-mhjs.xml")));
  EXPECT_TRUE(has_line(desktop(), "MimeType=application/x-moheng-js;application/x-moheng-htm+html;"));
  EXPECT_TRUE(has_line(desktop(), "Exec=\"/opt/mo heng/bin/moheng\" %f"));
  EXPECT_EQ(mimeapps().find("x-moheng-mhjs"), std::string::npos);
  EXPECT_NE(mimeapps().find("x-moheng-js="), std::string::npos);

  app::run_association("js;mhjs;", true, program_, dirs_);
  app::run_association("htm|html", true, program_, dirs_);
  EXPECT_EQ(files_mentioning_us(root_.path() + "/data"), QStringList());
  EXPECT_EQ(files_mentioning_us(root_.path() + "/config"), QStringList());
  EXPECT_EQ(mimeapps(), others);
}

TEST_F(Association, RefusesItemsThatCannotBeNames) {
  const auto outcome = app::run_association("js;../../x;mhjs", false, program_, dirs_);
  EXPECT_EQ(outcome.refused, "../../x");
  EXPECT_FALSE(outcome.setting_written);
  EXPECT_FALSE(QDir(QString::fromStdString(dirs_.data_home)).exists());
  EXPECT_FALSE(QDir(QString::fromStdString(dirs_.config_home)).exists());
  EXPECT_EQ(app::config_read("FileName", "FileName"), "");
}

TEST_F(Association, ExecQuotesAwkwardProgramPaths) {
  app::run_association("js", false, "/tmp/a \"b\" $c\\d 100%/moheng", dirs_);
  EXPECT_TRUE(has_line(desktop(), "Exec=\"/tmp/a \\\\\"b\\\\\" \\\\$c\\\\\\\\d 100%%/moheng\" %f")) << desktop();
}

// A program path with a line break cannot add a key of its own to the desktop file: it is escaped
// as the desktop-entry format says; other control characters cannot be written and are reported.
TEST_F(Association, ExecEscapesLineBreaksAndRefusesControlCharacters) {
  auto outcome = app::run_association("js", false, "/tmp/a\nExec=/bin/evil %f\n", dirs_);
  EXPECT_TRUE(outcome.faults.empty());
  int exec_lines = 0;
  for (const auto& line : QString::fromStdString(desktop()).split('\n')) exec_lines += line.startsWith("Exec=");
  EXPECT_EQ(exec_lines, 1) << desktop();
  EXPECT_TRUE(has_line(desktop(), "Exec=\"/tmp/a\\nExec=/bin/evil %%f\\n\" %f")) << desktop();
  if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
    EXPECT_EQ(QProcess::execute(QStringLiteral("desktop-file-validate"),
                                {QString::fromStdString(dirs_.data_home + "applications/moheng-assistant.desktop")}),
              0);
  }

  app::run_association("js", true, program_, dirs_);
  outcome = app::run_association("js;mhjs", false, "/tmp/a\x01b", dirs_);
  EXPECT_EQ(outcome.failed, (std::vector<Text>{"js", "mhjs"}));
  ASSERT_FALSE(outcome.faults.empty());
  EXPECT_NE(outcome.faults[0].find(codec::gbk("控制字符")), std::string::npos) << codec::utf8(outcome.faults[0]);
  EXPECT_FALSE(outcome.setting_written);
  EXPECT_EQ(files_mentioning_us(root_.path() + "/data"), QStringList());
}

// Parts that cannot be written are reported by item, file and reason; what was written for a
// failed item is taken away again, and the setting names only the items that were associated.
TEST_F(Association, ReportsWhatFailedAndStoresOnlyWhatSucceeded) {
  // A folder where mhjs's package should go: that one write fails, js's works.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dirs_.data_home + "mime/packages/moheng-mhjs.xml")));
  auto outcome = app::run_association("js;mhjs;", false, program_, dirs_);
  EXPECT_EQ(outcome.done, std::vector<Text>{"js"});
  EXPECT_EQ(outcome.failed, std::vector<Text>{"mhjs"});
  ASSERT_EQ(outcome.faults.size(), 1u);
  EXPECT_NE(outcome.faults[0].find("moheng-mhjs.xml"), std::string::npos);
  EXPECT_EQ(app::config_read("FileName", "FileName"), "js;");
  EXPECT_NE(mimeapps().find("x-moheng-js="), std::string::npos);
  EXPECT_EQ(mimeapps().find("x-moheng-mhjs"), std::string::npos);
  EXPECT_TRUE(has_line(desktop(), "MimeType=application/x-moheng-js;"));
  const QString message = codec::to_qstring(app::association_failure_message(outcome, false));
  EXPECT_TRUE(message.contains(QStringLiteral("moheng-mhjs.xml"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("已完成：js"))) << message.toStdString();

  // Removal that fails for one item keeps that item in the setting.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(dirs_.data_home + "mime/packages/moheng-js.xml")));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dirs_.data_home + "mime/packages/moheng-js.xml/blocked")));
  outcome = app::run_association("js;", true, program_, dirs_);
  EXPECT_EQ(outcome.failed, std::vector<Text>{"js"});
  EXPECT_EQ(app::config_read("FileName", "FileName"), "js;");
}

// Nothing can be written under a read-only folder: every item fails, the setting keeps its value
// and the report names the folder. (Permissions do not stop root, so there a plain file stands
// where the folder should be, which no user can write into either.)
TEST_F(Association, AReadOnlyFolderChangesNothingAndSaysSo) {
  ASSERT_TRUE(app::config_write("FileName", "FileName", "old"));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dirs_.data_home)));
  if (geteuid() == 0) {
    ASSERT_TRUE(app::write_file(dirs_.data_home + "mime", "not a folder"));
    ASSERT_TRUE(app::write_file(dirs_.data_home + "applications", "not a folder"));
  } else {
    ASSERT_EQ(::chmod(dirs_.data_home.c_str(), 0555), 0);
  }
  const auto outcome = app::run_association("js;mhjs;", false, program_, dirs_);
  ::chmod(dirs_.data_home.c_str(), 0755);
  EXPECT_TRUE(outcome.done.empty());
  EXPECT_EQ(outcome.failed, (std::vector<Text>{"js", "mhjs"}));
  EXPECT_FALSE(outcome.setting_written);
  EXPECT_EQ(app::config_read("FileName", "FileName"), "old");
  EXPECT_EQ(mimeapps(), "");
  const QString message = codec::to_qstring(app::association_failure_message(outcome, false));
  EXPECT_TRUE(message.contains(QStringLiteral("无法写入 MIME 包"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QString::fromStdString(dirs_.data_home))) << message.toStdString();
}

// Clicks a button whose work runs off the window thread and waits until it is back.
void click_and_wait(QPushButton* button) {
  button->click();
  ASSERT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }, 60000));
}

TEST_F(Association, ButtonInTheWindow) {
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dirs_.data_home));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dirs_.config_home));
  testing_support::RecordingUiHost ui;
  {
    app::Services services;
    app::MainWindow window(services, ui);
    window.start_up({}, nullptr, false);
    auto* button = app::find_control<QPushButton>(&window, "按钮_关联文件");
    auto* formats = app::find_control<QLineEdit>(&window, "编辑框_文件格式");
    ASSERT_TRUE(button && formats);
    EXPECT_EQ(button->text(), QStringLiteral("关联文件"));
    click_and_wait(button);
    click_and_wait(button);  // twice: associates twice, the caption stays
    EXPECT_EQ(button->text(), QStringLiteral("关联文件"));
    ASSERT_EQ(ui.messages.size(), 2u);
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_EQ(ui.messages[0].text,
              QStringLiteral("如果关联出错，请按照提示步骤进行操作！\r\n1、右键管理权限打开本程序\r\n2、点击本菜单，进行关联\r\n"
                             "3、查看图标异常，选择打开方式，找到程序路径[") + program + QStringLiteral("]，选择即可"));
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("墨衡助手"));
    EXPECT_EQ(ui.messages[0].icon, app::MessageIcon::None);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dirs_.data_home + "mime/packages/moheng-mhjs.xml")));
    EXPECT_EQ(app::config_read("FileName", "FileName"), "js;mhjs;");

    // A name that is refused is refused at once, and nothing runs.
    formats->setText(QStringLiteral("js;a b;"));
    button->click();
    EXPECT_TRUE(button->isEnabled());
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_TRUE(ui.messages[2].text.contains(QStringLiteral("“a b”")));
    EXPECT_EQ(ui.messages[2].icon, app::MessageIcon::Warning);

    // A part that cannot be written is reported in a warning, not the closing message.
    formats->setText(QStringLiteral("txt;"));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dirs_.data_home + "mime/packages/moheng-txt.xml/x")));
    click_and_wait(button);
    ASSERT_EQ(ui.messages.size(), 4u);
    EXPECT_EQ(ui.messages[3].icon, app::MessageIcon::Warning);
    EXPECT_TRUE(ui.messages[3].text.contains(QStringLiteral("moheng-txt.xml"))) << ui.messages[3].text.toStdString();
    EXPECT_EQ(app::config_read("FileName", "FileName"), "js;mhjs;");
  }
  // The next start reads the stored setting: the button now removes.
  {
    app::Services services;
    app::MainWindow window(services, ui);
    window.start_up({}, nullptr, false);
    auto* button = app::find_control<QPushButton>(&window, "按钮_关联文件");
    EXPECT_EQ(button->text(), QStringLiteral("取消关联"));
    app::find_control<QLineEdit>(&window, "编辑框_文件格式")->setText(QStringLiteral("js;mhjs;"));
    click_and_wait(button);
    EXPECT_EQ(button->text(), QStringLiteral("取消关联"));
    EXPECT_EQ(files_mentioning_us(root_.path() + "/data"), QStringList());
    EXPECT_EQ(app::config_read("FileName", "FileName"), "");
  }
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_CONFIG_HOME");
}

// While association waits for a desktop tool, the window goes on handling its events and the
// button shows that it is busy; the result is reported when the tool ends.
TEST_F(Association, TheWindowStaysResponsiveWhileAToolRuns) {
  // A stand-in for update-mime-database that waits until the test lets it go.
  const QString bin = root_.path() + "/bin";
  const std::string gate = root_.path().toStdString() + "/gate";
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  ASSERT_TRUE(app::write_file(bin.toStdString() + "/update-mime-database", "#!/bin/sh\nread line < \"" + gate + "\"\nexit 0\n"));
  ASSERT_EQ(::chmod((bin.toStdString() + "/update-mime-database").c_str(), 0755), 0);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ":" + path);
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dirs_.data_home));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dirs_.config_home));
  testing_support::RecordingUiHost ui;
  {
    app::Services services;
    app::MainWindow window(services, ui);
    window.start_up({}, nullptr, false);
    auto* button = app::find_control<QPushButton>(&window, "按钮_关联文件");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("正在关联…"));
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 5; }, 30000));
    EXPECT_FALSE(button->isEnabled());  // the tool is still waiting at the gate
    EXPECT_TRUE(ui.messages.empty());

    // Opened for reading and writing, so the open does not wait for the tool.
    const int fd = ::open(gate.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "go\n", 3), 3);
    EXPECT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }, 60000));
    ::close(fd);
    EXPECT_EQ(button->text(), QStringLiteral("关联文件"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].icon, app::MessageIcon::None);
    EXPECT_EQ(app::config_read("FileName", "FileName"), "js;mhjs;");
  }
  qputenv("PATH", path);
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
