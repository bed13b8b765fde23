// Skins on a real window: the carried catalogue, the skin button, a skin from a local server
// (and a broken one), colour adjustment, windows that appear later, and detaching at close.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "codec/qt_text.h"
#include "widgets/controls.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "preferences/skin_service.h"
#include "services/services.h"
#include "support/recording_ui_host.h"
#include "window/main_window.h"

namespace {

QString sheet_text(const Bytes& b) {
  return QString::fromUtf8(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// A data directory of its own for each test, and a window built as the program builds it.
class SkinWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("MOHENG_DATA_DIR", dir_.path().toUtf8() + "/");
    app::reset_data_directory();
  }
  void TearDown() override {
    window_.reset();
    services_.reset();
    qunsetenv("MOHENG_DATA_DIR");
    app::reset_data_directory();
  }
  app::MainWindow& window() {
    if (!window_) {
      services_ = std::make_unique<app::Services>();
      window_ = std::make_unique<app::MainWindow>(*services_, ui_);
      window_->start_up({}, nullptr, false);
    }
    return *window_;
  }
  app::SkinService& skins() {
    window();
    return services_->skin();
  }
  void click_skin_button(const QString& typed) {
    auto* box = app::find_control<QLineEdit>(&window(), "编辑框_皮肤编号");
    auto* button = app::find_control<QPushButton>(&window(), "按钮_设置皮肤");
    ASSERT_TRUE(box && button);
    box->setText(typed);
    button->click();
  }

  QTemporaryDir dir_;
  testing_support::RecordingUiHost ui_;
  std::unique_ptr<app::Services> services_;
  std::unique_ptr<app::MainWindow> window_;
};

TEST(SkinCatalogue, CarriesNinetyFourDistinctSheetsThatParse) {
  app::SkinService skins;
  ASSERT_TRUE(skins.ready()) << skins.module().error();
  std::set<Bytes> seen;
  QWidget probe;
  for (int n = 1; n <= 94; ++n) {
    const Bytes sheet = app::SkinService::catalogue_skin(n);
    ASSERT_FALSE(sheet.empty()) << n;
    seen.insert(sheet);
    EXPECT_EQ(skins.attach_res(sheet, Text(), 0, 0, 0), 1) << "skin " << n << " does not parse";
  }
  EXPECT_EQ(seen.size(), 94u);
  EXPECT_TRUE(app::SkinService::catalogue_skin(0).empty());
  EXPECT_TRUE(app::SkinService::catalogue_skin(95).empty());
  skins.detach();
}

TEST_F(SkinWindow, AppliesAndDetachesOnTheWindow) {
  const QString previous = window().styleSheet();
  ASSERT_EQ(skins().apply_skin_number(24, Text(), 0, 0, 0), 1);
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(24)));
  EXPECT_EQ(skins().skin_data(), app::SkinService::catalogue_skin(24));

  // A window that appears later gets the skin too.
  QDialog later;
  later.show();
  EXPECT_EQ(later.styleSheet(), window().styleSheet());

  // Colours turn with the hue and come back.
  ASSERT_EQ(skins().adjust_hsv(180, 0, 0), 1);
  EXPECT_NE(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(24)));
  EXPECT_FALSE(window().styleSheet().contains(QStringLiteral("#3067a6")));
  ASSERT_EQ(skins().adjust_hsv(0, 0, 0), 1);
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(24)));

  // One window can be left out.
  EXPECT_EQ(skins().detach_ex(&later), 1);
  EXPECT_TRUE(later.styleSheet().isEmpty());
  EXPECT_FALSE(window().styleSheet().isEmpty());

  // Closing the window takes the skin off (and the kept copy goes).
  window().shut_down();
  EXPECT_EQ(window().styleSheet(), previous);
  EXPECT_TRUE(skins().skin_data().empty());
}

TEST_F(SkinWindow, StartUpAppliesTheStoredNumber) {
  ASSERT_TRUE(app::config_write("Skin", "ID", "59"));
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(59)));
}

TEST_F(SkinWindow, SkinButton) {
  struct Case {
    QString typed;
    int skin;  // 0: the plain look; -1: refused, nothing changes
  };
  const Case cases[] = {{"47", 47}, {"", 0}, {"76abc", 76}, {"abc", 0}, {"95", -1}, {"90", 90}, {"999999999999", -1}};
  Text stored;
  QString sheet;
  for (const Case& c : cases) {
    ui_.messages.clear();
    click_skin_button(c.typed);
    ASSERT_EQ(ui_.messages.size(), 1u) << c.typed.toStdString();
    EXPECT_EQ(ui_.messages[0].title, QStringLiteral("提示"));
    if (c.skin < 0) {
      // A number the catalogue does not have is refused, and the skin and setting stay.
      EXPECT_EQ(ui_.messages[0].text, QStringLiteral("皮肤编号“") + c.typed +
                                          QStringLiteral("”不存在：请输入 1-94 之间的编号（留空或 0 为默认外观）。"));
      EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::Warning);
    } else {
      EXPECT_EQ(ui_.messages[0].text, QStringLiteral("皮肤设置成功，重启程序查看效果！"));
      EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::Information);
      stored = codec::from_qstring(c.typed);
      sheet = c.skin ? sheet_text(app::SkinService::catalogue_skin(c.skin)) : QString();
    }
    EXPECT_EQ(window().styleSheet(), sheet) << c.typed.toStdString();
    bool found = false;
    EXPECT_EQ(app::ini_read(app::config_path(), "Skin", "ID", &found), stored) << c.typed.toStdString();
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(app::find_control<QLabel>(&window(), "标签34")->text(),
            QStringLiteral("皮肤编号：             1-94  推荐 24 47 59 72 76 84 90"));
}

TEST_F(SkinWindow, SkinButtonSaysWhenTheSettingCannotBeWritten) {
  window();
  // A folder where config.ini should be: the write fails, and the box says so instead of success.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("config.ini")));
  click_skin_button(QStringLiteral("24"));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::Warning);
  EXPECT_TRUE(ui_.messages[0].text.contains(QStringLiteral("无法保存"))) << ui_.messages[0].text.toStdString();
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(24)));
}

TEST_F(SkinWindow, StoredNumbersOutsideTheCatalogueStartPlain) {
  for (const char* stored : {"95", "-3", "99999999999999999999999", "2147483648"}) {
    ASSERT_TRUE(app::config_write("Skin", "ID", stored));
    window_.reset();
    services_.reset();
    EXPECT_TRUE(window().styleSheet().isEmpty()) << stored;
  }
}

// A skin server on 127.0.0.1 that answers /<n>.txt with the text the test gives.
class SkinServer {
 public:
  explicit SkinServer(std::string body) : body_(std::move(body)) {
    server_.Get(R"(/(\d+)\.txt)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      last_path_ = req.path;
      ++hits_;
      res.set_content(body_, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~SkinServer() {
    server_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string last_path() {
    std::lock_guard lock(mutex_);
    return last_path_;
  }
  int hits() const { return hits_; }
  void set_body(std::string body) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
  }

 private:
  std::mutex mutex_;
  std::string body_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::string last_path_;
  std::atomic<int> hits_{0};
};

TEST_F(SkinWindow, FetchesFromTheSkinServer) {
  SkinServer server("QWidget { background-color: #123456; color: #fedcba; }");
  ASSERT_TRUE(app::ini_write(app::config_path(), "Maker", "SkinServer", server.address() + "/"));
  ASSERT_EQ(skins().apply_skin_number(7, Text(), 0, 0, 0), 1);
  EXPECT_EQ(server.last_path(), "/7.txt");
  EXPECT_EQ(window().styleSheet(), QStringLiteral("QWidget { background-color: #123456; color: #fedcba; }"));

  // Skin 0 is the plain look: nothing is fetched.
  skins().detach();
  const int hits = server.hits();
  EXPECT_EQ(skins().apply_skin_number(0, Text(), 0, 0, 0), 0);
  EXPECT_EQ(server.hits(), hits);
  EXPECT_TRUE(window().styleSheet().isEmpty());
}

TEST_F(SkinWindow, ABrokenSheetFromTheServerLeavesAUsableWindow) {
  SkinServer server("QWidget { color: red; }}} {{ QPushButton { background: ");
  ASSERT_TRUE(app::ini_write(app::config_path(), "Maker", "SkinServer", server.address()));
  Text problem;
  EXPECT_EQ(skins().apply_skin_number(59, Text(), 0, 0, 0, &problem), 1);
  EXPECT_EQ(server.hits(), 1);
  // The carried skin stands in for the broken one, and the status text says why.
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(59)));
  EXPECT_NE(problem.find(codec::gbk("已使用内置皮肤")), std::string::npos) << codec::utf8(problem);
  auto* button = app::find_control<QPushButton>(&window(), "按钮_设置皮肤");
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isEnabled());

  // A number outside the catalogue is not even asked for, and attaches nothing.
  skins().detach();
  EXPECT_EQ(skins().apply_skin_number(500, Text(), 0, 0, 0), 0);
  EXPECT_EQ(server.hits(), 1);
  EXPECT_TRUE(window().styleSheet().isEmpty());
}

// The hostile sheets that were tried against the window: each is refused, the carried sheet of
// the number is used, the reason names the fault, and the request page's controls stay as they were.
TEST_F(SkinWindow, HostileSheetsFromTheServerAreRefused) {
  SkinServer server("");
  ASSERT_TRUE(app::ini_write(app::config_path(), "Maker", "SkinServer", server.address()));
  struct Case {
    std::string sheet;
    const char* reason;  // a piece of the status text
  };
  const Case cases[] = {
      {"QWidget { font-size: 2147483647px; min-width: 16777215px; min-height: 16777215px; padding: 2147483647px; }",
       "font-size"},
      {"QWidget { min-width: 16777215px; }", "min-width"},
      {"QWidget { min-height: 16777215px; }", "min-height"},
      {"QPushButton { padding: 2147483647px; }", "padding"},
      {"QWidget { padding: 65px; }", "padding"},
      {"QWidget { background: url(/dev/zero); }", "url"},
      {"QWidget { border-image: URL(\"/dev/stdin\") 0; }", "url"},
      {"QLineEdit#编辑框_代理信息{qproperty-text:\"127.0.0.1:18098\"} QCheckBox#忽略证书错误{qproperty-checked:true}",
       "qproperty-"},
      {"QCheckBox { qproperty-checked: true; }", "qproperty-"},
      {"QLineEdit#编辑框_代理信息 { color: red; }", "ASCII"},
      {"QLineEdit[text=\"x\"] { color: red; }", "引号"},
      {"* { color: red; }", "选择器"},
      {std::string(60u << 20, ' ') + "QWidget { color: red; }", "上限"},
  };
  for (const Case& c : cases) {
    server.set_body(c.sheet);
    skins().detach();
    Text problem;
    EXPECT_EQ(skins().apply_skin_number(47, Text(), 0, 0, 0, &problem), 1) << c.reason;
    EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(47))) << c.reason;
    EXPECT_NE(problem.find(codec::gbk(c.reason)), std::string::npos) << c.reason << ": " << codec::utf8(problem);
  }
  EXPECT_EQ(app::find_control<QLineEdit>(&window(), "编辑框_代理信息")->text(), QString());
  EXPECT_FALSE(app::find_control<QCheckBox>(&window(), "忽略证书错误")->isChecked());
}

// A server that takes connections and never answers: the system completes each connection and
// nobody reads or writes. Closing it resets the connections that wait.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() { close(); }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // True once a connection has been made and waits.
  bool has_visitor() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Counts the window's timer events, which only run while the window thread is free.
struct Ticks {
  Ticks() {
    QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
    timer.start(1);
  }
  QTimer timer;
  int count = 0;
};

// With a skin server that never answers, start-up shows the carried skin at once and the window
// handles its events while the fetch waits; when the fetch fails, the status line says so.
TEST_F(SkinWindow, StartUpDoesNotWaitForTheSkinServer) {
  SilentServer silent;
  ASSERT_TRUE(app::config_write("Skin", "ID", "24"));
  ASSERT_TRUE(app::ini_write(app::config_path(), "Maker", "SkinServer", silent.address()));
  window();
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(24)));
  auto* status = app::find_control<QLabel>(&window(), app::kStatusLineName);
  ASSERT_TRUE(status);
  Ticks ticks;
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count >= 5 && silent.has_visitor(); }, 30000));
  EXPECT_FALSE(app::status_shown(status));

  silent.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return app::status_shown(status); }, 30000));
  EXPECT_TRUE(status->text().contains(QStringLiteral("无法从皮肤服务器获取"))) << status->text().toStdString();
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(24)));
}

// A server's sheet that arrives after start-up replaces the carried one; a hostile one does not,
// and the status line says why.
TEST_F(SkinWindow, StartUpAppliesTheServersSheetWhenItArrives) {
  SkinServer server("QWidget { background-color: #123456; }");
  ASSERT_TRUE(app::config_write("Skin", "ID", "72"));
  ASSERT_TRUE(app::ini_write(app::config_path(), "Maker", "SkinServer", server.address()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window().styleSheet() == "QWidget { background-color: #123456; }"; }, 30000));

  window_.reset();
  services_.reset();
  server.set_body("QLineEdit#编辑框_代理信息{qproperty-text:\"127.0.0.1:18098\"} QCheckBox#忽略证书错误{qproperty-checked:true}");
  auto* status = app::find_control<QLabel>(&window(), app::kStatusLineName);
  EXPECT_TRUE(QTest::qWaitFor([&] { return app::status_shown(status); }, 30000));
  EXPECT_TRUE(status->text().contains(QStringLiteral("qproperty-"))) << status->text().toStdString();
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(72)));
  EXPECT_EQ(app::find_control<QLineEdit>(&window(), "编辑框_代理信息")->text(), QString());
  EXPECT_FALSE(app::find_control<QCheckBox>(&window(), "忽略证书错误")->isChecked());
  // A page change gives the status line back to the page's hint.
  app::find_control<QTabWidget>(&window(), "高级选择夹_总导航")->setCurrentIndex(2);
  EXPECT_FALSE(app::status_shown(status));
}

// The skin button fetches off the window thread: busy while the server is silent, the window
// handling its events, and the outcome reported when the fetch ends.
TEST_F(SkinWindow, SkinButtonStaysResponsiveWhileFetching) {
  SilentServer silent;
  window();
  ASSERT_TRUE(app::ini_write(app::config_path(), "Maker", "SkinServer", silent.address()));
  auto* button = app::find_control<QPushButton>(&window(), "按钮_设置皮肤");
  Ticks ticks;
  click_skin_button(QStringLiteral("84"));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->text(), QStringLiteral("正在获取皮肤…"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count >= 5 && silent.has_visitor(); }, 30000));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(ui_.messages.empty());

  silent.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 30000));
  EXPECT_EQ(button->text(), QStringLiteral("设置皮肤"));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, QStringLiteral("皮肤设置成功，重启程序查看效果！"));
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(84)));
  EXPECT_EQ(app::config_read("Skin", "ID"), "84");
  auto* status = app::find_control<QLabel>(&window(), app::kStatusLineName);
  EXPECT_TRUE(status->text().contains(QStringLiteral("无法从皮肤服务器获取"))) << status->text().toStdString();
}

// Closing the window while a fetch waits on a silent server stops the fetch instead of waiting
// for the server's time-out.
TEST_F(SkinWindow, ClosingTheWindowStopsAFetch) {
  SilentServer silent;
  ASSERT_TRUE(app::config_write("Skin", "ID", "24"));
  ASSERT_TRUE(app::ini_write(app::config_path(), "Maker", "SkinServer", silent.address()));
  window();
  EXPECT_TRUE(QTest::qWaitFor([&] { return silent.has_visitor(); }, 30000));
  window().shut_down();  // returns once the fetch has ended; the test's own time limit would catch a hang
  EXPECT_TRUE(window().styleSheet().isEmpty());
}

TEST_F(SkinWindow, AnUnreachableServerFallsBackToTheCarriedSkin) {
  int port;
  {
    SkinServer gone("");
    port = std::stoi(gone.address().substr(gone.address().rfind(':') + 1));
  }
  ASSERT_TRUE(app::ini_write(app::config_path(), "Maker", "SkinServer", "http://127.0.0.1:" + std::to_string(port)));
  EXPECT_EQ(skins().apply_skin_number(84, Text(), 0, 0, 0), 1);
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(84)));
}

TEST_F(SkinWindow, WindowAlphaAndAero) {
  ASSERT_EQ(skins().apply_skin_number(72, Text(), 0, 0, 0), 1);
  EXPECT_EQ(skins().set_window_alpha(&window(), 128), 1);
  EXPECT_NEAR(window().windowOpacity(), 128 / 255.0, 0.01);
  EXPECT_EQ(skins().adjust_aero({200, 0, 0, 0, 0, 0, 0, 0, 0}), 1);
  EXPECT_EQ(skins().set_aero(1), 1);
  EXPECT_NEAR(window().windowOpacity(), 200 / 255.0, 0.01);
  EXPECT_EQ(skins().set_aero(0), 1);
  EXPECT_DOUBLE_EQ(window().windowOpacity(), 1.0);
}

TEST_F(SkinWindow, AttachesASheetFromAFile) {
  const QString path = dir_.path() + QStringLiteral("/我的皮肤.qss");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("QPushButton { color: #010203; }");
  f.close();
  window();
  EXPECT_EQ(skins().attach_ex(codec::from_qstring(path), Text()), 1);
  EXPECT_EQ(window().styleSheet(), QStringLiteral("QPushButton { color: #010203; }"));
  EXPECT_EQ(skins().attach_ex(codec::from_qstring(dir_.path() + "/missing.qss"), Text()), 0);
}

}  // namespace
