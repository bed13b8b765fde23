// Skins on a real window: the carried catalogue, the skin button, a skin from a local server
// (and a broken one), colour adjustment, windows that appear later, and detaching at close.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <set>
#include <thread>

#include "codec/qt_text.h"
#include "foundation/controls.h"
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
    int skin;  // 0: the plain look
  };
  const Case cases[] = {{"47", 47}, {"", 0}, {"76abc", 76}, {"abc", 0}, {"95", 0}, {"90", 90}};
  for (const Case& c : cases) {
    ui_.messages.clear();
    click_skin_button(c.typed);
    const QString expected = c.skin ? sheet_text(app::SkinService::catalogue_skin(c.skin)) : QString();
    EXPECT_EQ(window().styleSheet(), expected) << c.typed.toStdString();
    bool found = false;
    EXPECT_EQ(app::ini_read(app::config_path(), "Skin", "ID", &found), codec::from_qstring(c.typed));
    EXPECT_TRUE(found);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, QStringLiteral("皮肤设置成功，重启程序查看效果！"));
    EXPECT_EQ(ui_.messages[0].title, QStringLiteral("提示"));
    EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::Information);
  }
  EXPECT_EQ(app::find_control<QLabel>(&window(), "标签34")->text(),
            QStringLiteral("皮肤编号：             1-94  推荐 24 47 59 72 76 84 90"));
}

TEST_F(SkinWindow, SkinButtonStaysQuietWhenTheSettingCannotBeWritten) {
  window();
  // A folder where config.ini should be: the write fails.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("config.ini")));
  click_skin_button(QStringLiteral("24"));
  EXPECT_TRUE(ui_.messages.empty());
}

// A skin server on 127.0.0.1 that answers /<n>.txt with the text the test gives.
class SkinServer {
 public:
  explicit SkinServer(std::string body) : body_(std::move(body)) {
    server_.Get(R"(/(\d+)\.txt)", [this](const httplib::Request& req, httplib::Response& res) {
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
  std::string last_path() const { return last_path_; }
  int hits() const { return hits_; }

 private:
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
  EXPECT_EQ(skins().apply_skin_number(59, Text(), 0, 0, 0), 1);
  EXPECT_EQ(server.hits(), 1);
  // The carried skin stands in for the broken one.
  EXPECT_EQ(window().styleSheet(), sheet_text(app::SkinService::catalogue_skin(59)));
  auto* button = app::find_control<QPushButton>(&window(), "按钮_设置皮肤");
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isEnabled());

  // A number the program does not carry, with a broken answer: the plain look, and still usable.
  skins().detach();
  EXPECT_EQ(skins().apply_skin_number(500, Text(), 0, 0, 0), 0);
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
