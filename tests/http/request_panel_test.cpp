// The request page over real widgets: test runs against loopback servers, re-decoding, clear,
// forged-address boxes, the analyzer and the code generator.
#include <gtest/gtest.h>

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <condition_variable>
#include <mutex>

#include "codec/qt_text.h"
#include "widgets/large_text_box.h"
#include "foundation/settings.h"
#include "pages/http/request_panel.h"
#include "loopback.h"
#include "support/page_test.h"

namespace {

// The extra headers must each end in CRLF. Content-Length is the byte size of body, so ok("hi")
// declares 2. Connection: close matches RawServer closing after each answer.
std::string ok(const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 200 OK\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// A 4×3 image encoded as PNG in memory; the picture checks expect QSize(4, 3) back.
std::string png_bytes() {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return data.toStdString();
}

class RequestPanel : public testing_support::PageTest {
 protected:
  // Each test gets a fresh page built by build_request_page. The helpers below find widgets by
  // object name through control<T>.
  void SetUp() override {
    PageTest::SetUp();
    build(http::build_request_page);
  }
  template <class T = QWidget>
  T* get(const char* name) {
    return control<T>(name);
  }
  QString line(const char* name) { return get<QLineEdit>(name)->text(); }
  QString box(const char* name) { return get<QPlainTextEdit>(name)->toPlainText(); }
  void set_line(const char* name, const QString& t) { get<QLineEdit>(name)->setText(t); }
  // Lets the window run until cond holds; the bound only stops a broken test from hanging.
  template <class Cond>
  bool process_until(Cond cond) {
    // Runs events in 20 ms slices until cond holds or 20 s pass, then returns cond once more, so a
    // timeout shows up as false.
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
  }
  // Reads the label's dynamic property "picture_size"; an empty QSize means no picture is shown.
  QSize picture_size() { return get<QLabel>("图片框_图像预览")->property("picture_size").toSize(); }
  QString state() { return get<QLabel>("标签_运行状态")->text(); }
};

TEST_F(RequestPanel, StartsWithTheFormsTexts) {
  EXPECT_EQ(line("编辑框_超时时间"), "1500");
  EXPECT_EQ(line("编辑框_内容类型"), "application/x-www-form-urlencoded");
  EXPECT_TRUE(line("编辑框_浏览器头").startsWith("Mozilla/5.0 (Windows NT 10.0; WOW64)"));
  EXPECT_TRUE(box("编辑框_返回Cookie1").startsWith(QStringLiteral("1、当用户在提交网址、提交数据中")));
  EXPECT_TRUE(box("编辑框_返回Cookie1").endsWith(QStringLiteral("6、支持Gzip访问方式")));
  // Indexes 0 and 1 of this box are the two engines the later tests switch between.
  EXPECT_EQ(get<QComboBox>("组合框_请求命令")->count(), 2);
  EXPECT_EQ(get<QComboBox>("组合框_请求方式")->itemText(7), "CONNECT");
  EXPECT_FALSE(get<QCheckBox>("忽略证书错误")->isChecked());
  auto* tabs = get<QTabWidget>("高级选择夹1");
  ASSERT_EQ(tabs->count(), 7);
  EXPECT_EQ(tabs->tabText(6), QStringLiteral("POST格式说明"));
}

TEST_F(RequestPanel, EmptyAddressWarns) {
  click("按钮_测试");
  // An empty address gives exactly one message and no run.
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, QStringLiteral("无提交地址"));
  EXPECT_EQ(ui_.messages[0].title, QStringLiteral("警告"));
  EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::Warning);
}

TEST_F(RequestPanel, RunShowsBodyHeadersAndCookies) {
  http_test::RawServer server([](const std::string&, int) {
    // The explicit length 9 keeps the zero byte and "tail" in the answer's body.
    return ok(std::string("body\0tail", 9), "Set-Cookie: s=2; path=/\r\n");
  });
  set_line("编辑框_请求地址", QString::fromStdString(server.base() + "/r"));
  set_line("编辑框_Cookie", "a=1");
  set_line("编辑框_超时时间", "0");  // wait for the end, however long
  click("按钮_测试");
  EXPECT_EQ(box("编辑框_请求结果"), "body");  // the text ends at the zero byte
  // The page's cookie text puts the server's Set-Cookie value before the cookie that was sent.
  EXPECT_EQ(box("编辑框_返回Cookie"), "s=2; path=/; a=1");
  EXPECT_TRUE(box("编辑框_返回协议头").startsWith("HTTP/1.1 200 OK\nSet-Cookie: s=2; path=/\n"));
  EXPECT_EQ(services_->request().cookie, "s=2; path=/; a=1");
  EXPECT_TRUE(get<QLabel>("标签_运行状态")->text().contains(QStringLiteral("完成")));

  // The object engine through the same page.
  get<QComboBox>("组合框_请求命令")->setCurrentIndex(1);
  click("按钮_测试");
  EXPECT_EQ(box("编辑框_请求结果"), "body");
  EXPECT_EQ(box("编辑框_返回Cookie"), "s=2;path=/");
  EXPECT_TRUE(get<QLabel>("标签_运行状态")->text().contains(QStringLiteral("状态 200")));
}

TEST_F(RequestPanel, WaitEndsAtTheTimeOutAndResultsArriveLater) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  // The answer blocks on cv, so the server thread holds the request until the test releases it.
  // The click can only return through the 200 ms timeout.
  http_test::RawServer server([&](const std::string&, int) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return release; });
    return ok("late answer");
  });
  set_line("编辑框_请求地址", QString::fromStdString(server.base() + "/slow"));
  set_line("编辑框_超时时间", "200");
  click("按钮_测试");  // returns although the server has not answered
  EXPECT_EQ(box("编辑框_请求结果"), "");
  EXPECT_TRUE(get<QLabel>("标签_运行状态")->text().contains(QStringLiteral("请求进行中"))) << get<QLabel>("标签_运行状态")->text().toStdString();
  {
    // Releasing before the end of the test matters: RawServer's destructor joins its thread, which
    // would stay blocked in this answer otherwise.
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  // process_until runs the event loop so the late answer can reach the box.
  EXPECT_TRUE(process_until([&] { return box("编辑框_请求结果") == "late answer"; }));
}

// An answer too big to lay out is shown by its beginning, with a notice, while the whole of it is
// what the box gives, what re-decoding works on (the escapes at its very end too) and what the
// clear button drops.
TEST_F(RequestPanel, BigAnswerIsKeptWholeBehindItsBeginning) {
  std::string body = "{\"list\":[";
  while (body.size() <= app::LargeTextBox::kShownWhole) body += "{\"名称\":\"墨衡\",\"k\":\"\\u4e2d\"},";
  body += "\"end \\u6587\"]}";
  http_test::RawServer server([&](const std::string&, int) {
    return ok(body, "Content-Type: application/json; charset=utf-8\r\n");
  });
  set_line("编辑框_请求地址", QString::fromStdString(server.base() + "/big"));
  set_line("编辑框_超时时间", "0");
  click("按钮_测试");
  auto* result = get<app::LargeTextBox>("编辑框_请求结果");
  auto* notice = get<QLabel>("标签_结果提示");
  ASSERT_TRUE(result->previewing());
  EXPECT_TRUE(result->isReadOnly());
  // Only the beginning, at most kPreview characters, is laid out in the box.
  EXPECT_LE(box("编辑框_请求结果").size(), static_cast<qsizetype>(app::LargeTextBox::kPreview));
  EXPECT_FALSE(notice->isHidden());
  // The size of the program's text, as the page counts text lengths (GBK bytes).
  EXPECT_TRUE(notice->text().startsWith(QStringLiteral("结果共 899.9 KB"))) << notice->text().toStdString();
  // control_text gives the whole body, not just the preview.
  EXPECT_TRUE(app::control_text(result) == QString::fromUtf8(body));

  auto* usc2 = get<QCheckBox>("选择框_USC2解码");
  usc2->click();
  EXPECT_FALSE(usc2->isEnabled());  // no second re-decoding while the first works
  // The re-decoding works in the background; the box is busy until it finishes.
  ASSERT_TRUE(process_until([&] { return !result->busy(); }));
  EXPECT_TRUE(usc2->isEnabled());
  const QString decoded = app::control_text(result);
  EXPECT_TRUE(decoded.endsWith(QStringLiteral("\"end 文\"]}")));
  EXPECT_FALSE(decoded.contains(QStringLiteral("\\u")));
  // The decoded text is still too long, so the box keeps previewing.
  EXPECT_TRUE(result->previewing());

  click("按钮_清空");
  EXPECT_FALSE(result->previewing());
  EXPECT_TRUE(notice->isHidden());
  EXPECT_EQ(app::control_text(result), QString());
}

TEST_F(RequestPanel, ClosingThePageDuringTheWaitEndsTheRun) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  http_test::RawServer server([&](const std::string&, int) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return release; });
    return ok("never shown");
  });
  set_line("编辑框_请求地址", QString::fromStdString(server.base() + "/slow"));
  set_line("编辑框_超时时间", "0");  // the click would wait for ever
  // The zero-delay timer fires inside the event loop the click spins while it waits, and destroys
  // the page mid-run.
  QTimer::singleShot(0, [this] { page_.reset(); });
  click("按钮_测试");  // returns once the page is gone, the transfer cancelled
  EXPECT_EQ(page_, nullptr);
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  // Lets the server's answer thread finish, so RawServer's destructor can join.
  cv.notify_all();
}

TEST_F(RequestPanel, MojibakeThenRedecodingAndPictures) {
  const std::string png = png_bytes();
  http_test::RawServer server([&](const std::string& req, int) {
    if (req.find(" /png ") != std::string::npos) return ok(png);
    return ok("\xE4\xB8\xAD\xE6\x96\x87 \\u4e2d");
  });
  set_line("编辑框_请求地址", QString::fromStdString(server.base() + "/text"));
  set_line("编辑框_超时时间", "0");
  click("按钮_测试");
  EXPECT_NE(box("编辑框_请求结果"), QStringLiteral("中文 \\u4e2d"));
  // The UTF-8 box re-decodes the bytes already received, with no new request.
  get<QCheckBox>("选择框_UTF8解码")->click();
  EXPECT_EQ(box("编辑框_请求结果"), QStringLiteral("中文 \\u4e2d"));
  get<QCheckBox>("选择框_USC2解码")->click();
  EXPECT_EQ(box("编辑框_请求结果"), QStringLiteral("中文 中"));

  get<QCheckBox>("选择框_图片")->setChecked(true);
  set_line("编辑框_请求地址", QString::fromStdString(server.base() + "/png"));
  // The decoding boxes are unticked so the PNG bytes are not re-decoded as text.
  get<QCheckBox>("选择框_UTF8解码")->setChecked(false);
  get<QCheckBox>("选择框_USC2解码")->setChecked(false);
  click("按钮_测试");
  EXPECT_EQ(picture_size(), QSize(4, 3));

  click("按钮_清空");
  EXPECT_EQ(picture_size(), QSize());
  // A data URL holding the PNG as base64, with "/" escaped as "\/". The Base64 box must still turn
  // it into the 4×3 picture.
  get<QPlainTextEdit>("编辑框_请求结果")->setPlainText(
      QStringLiteral("data:image/jpg;base64,") +
      QString::fromLatin1(QByteArray::fromStdString(png).toBase64()).replace("/", "\\/"));
  get<QCheckBox>("选择框_Base64解码")->click();
  EXPECT_EQ(picture_size(), QSize(4, 3));
}

TEST_F(RequestPanel, CertificateErrorsOnlyWithTheBoxTicked) {
  const std::string dir = tmp_.path().toStdString() + "/tls";
  QDir().mkpath(QString::fromStdString(dir));
  auto [cert, key] = http_test::make_self_signed(dir);
  // Uses the certificate from make_self_signed. The port is bound before the thread listens, so
  // the URL below can name it.
  httplib::SSLServer tls(cert.c_str(), key.c_str());
  tls.Get("/s", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
  const int port = tls.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { tls.listen_after_bind(); });
  set_line("编辑框_请求地址", QStringLiteral("https://127.0.0.1:%1/s").arg(port));
  set_line("编辑框_超时时间", "0");
  for (int engine : {0, 1}) {
    get<QComboBox>("组合框_请求命令")->setCurrentIndex(engine);
    // Unticked, both engines must fail with an empty result and name the certificate failure;
    // ticked, they must both return "secret".
    get<QCheckBox>("忽略证书错误")->setChecked(false);
    click("按钮_测试");
    EXPECT_EQ(box("编辑框_请求结果"), "") << engine;
    // Both engines say what failed, not merely that nothing came back.
    EXPECT_TRUE(state().contains(QStringLiteral("证书校验失败"))) << engine << state().toStdString();
    get<QCheckBox>("忽略证书错误")->setChecked(true);
    click("按钮_测试");
    EXPECT_EQ(box("编辑框_请求结果"), "secret") << engine;
  }
  // stop() makes listen_after_bind return, so the join does not block.
  tls.stop();
  serving.join();
}

TEST_F(RequestPanel, FailuresAndDamagedBodiesAreNamedInTheStatusLine) {
  const std::string packed = http_test::damaged_gzip_body();
  http_test::RawServer gz([&](const std::string&, int) {
    return ok(packed, "Content-Encoding: gzip\r\n");
  });
  http_test::HostileServer silent([](int fd, const std::string&, const std::atomic<bool>& stop) {
    // Holds the connection without answering until the client closes it or the server stops.
    while (!http_test::peer_closed_within(fd, 50, stop)) {
    }
  });
  // 5000 bytes is over the 1000-byte limit set below.
  http_test::RawServer big([](const std::string&, int) { return ok(std::string(5000, 'b')); });
  http_test::RefusingPort refusing;
  // The limits are settings, read at each click.
  ASSERT_TRUE(app::config_write("Http", "DeadlineMs", "300"));
  ASSERT_TRUE(app::config_write("Http", "MaxBodyBytes", "1000"));
  set_line("编辑框_超时时间", "0");
  const struct {
    std::string url;
    const char* custom;
    QString status;
    QString body;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/", "", QStringLiteral("无法连接服务器"), ""},
      {silent.base() + "/", "", QStringLiteral("超过请求总时限 0.3 秒"), ""},
      {big.base() + "/", "", QStringLiteral("响应体超过上限 1000 字节"), ""},
      {gz.base() + "/", "Accept-Encoding: gzip", QStringLiteral("gzip 响应体已损坏"), "hello, damaged world"},
  };
  for (const auto& c : cases) {
    for (int engine : {0, 1}) {
      get<QComboBox>("组合框_请求命令")->setCurrentIndex(engine);
      set_line("编辑框_请求地址", QString::fromStdString(c.url));
      get<QPlainTextEdit>("编辑框_自定义协议头")->setPlainText(QString::fromUtf8(c.custom));
      click("按钮_测试");
      EXPECT_TRUE(state().contains(c.status)) << engine << " " << state().toStdString();
      EXPECT_EQ(box("编辑框_请求结果"), c.body) << engine << " " << c.url;
    }
  }
  // The settings are set back to empty so later tests do not inherit the limits.
  ASSERT_TRUE(app::config_write("Http", "DeadlineMs", ""));
  ASSERT_TRUE(app::config_write("Http", "MaxBodyBytes", ""));
}

TEST_F(RequestPanel, ClearAndForgedAddressBoxes) {
  set_line("编辑框_请求地址", "x");
  set_line("编辑框_代理信息", "p:1");
  set_line("编辑框_浏览器头", "mine");
  set_line("编辑框_超时时间", "99");
  get<QPlainTextEdit>("编辑框_代码")->setPlainText("code");
  get<QCheckBox>("选择框_重定向")->setChecked(true);
  get<QComboBox>("组合框_请求方式")->setCurrentIndex(2);
  // Clearing resets the address, the code and the redirect box, and puts the default browser
  // header back. The proxy, the timeout and the method are kept.
  click("按钮_清空");
  EXPECT_EQ(line("编辑框_请求地址"), "");
  EXPECT_EQ(box("编辑框_代码"), "");
  EXPECT_FALSE(get<QCheckBox>("选择框_重定向")->isChecked());
  EXPECT_TRUE(line("编辑框_浏览器头").startsWith("Mozilla/5.0"));
  EXPECT_EQ(line("编辑框_代理信息"), "p:1");
  EXPECT_EQ(line("编辑框_超时时间"), "99");
  EXPECT_EQ(get<QComboBox>("组合框_请求方式")->currentIndex(), 2);

  auto* fake1 = get<QCheckBox>("选择框_伪装IP");
  auto* fake2 = get<QCheckBox>("选择框_伪装IP2");
  // Ticking one forged-address box unticks the other.
  fake2->click();
  fake1->click();
  EXPECT_TRUE(fake1->isChecked());
  EXPECT_FALSE(fake2->isChecked());
  fake1->click();  // clearing one does not tick the other
  EXPECT_FALSE(fake1->isChecked());
  EXPECT_FALSE(fake2->isChecked());
}

TEST_F(RequestPanel, AnalyzerFillsTheFieldsFromTheClipboard) {
  set_line("编辑框_来源地址", "kept");
  // The method, the path joined to Host, the User-Agent, the Cookie and the body each go to their
  // own field. Host and any other header go to the custom-header box. The referrer field is kept
  // because no Referer is given.
  ui_.clipboard = QStringLiteral("POST /login HTTP/1.1\nHost: a.example\nUser-Agent: UA\nX-Extra: 1\nCookie: k=v\n\nuser=1");
  click("按钮_分析");
  EXPECT_EQ(line("编辑框_请求地址"), "http://a.example/login");
  EXPECT_EQ(get<QComboBox>("组合框_请求方式")->currentIndex(), 1);
  EXPECT_EQ(line("编辑框_浏览器头"), "UA");
  EXPECT_EQ(line("编辑框_来源地址"), "kept");
  EXPECT_EQ(line("编辑框_Cookie"), "k=v");
  EXPECT_EQ(box("编辑框_自定义协议头"), "Host: a.example\nX-Extra: 1\n");
  EXPECT_EQ(box("编辑框_POST参数"), "user=1");
}

TEST_F(RequestPanel, GeneratorWritesCopiesAndReports) {
  set_line("编辑框_请求地址", "http://a.example/");
  click("按钮_生成代码");
  EXPECT_TRUE(box("编辑框_代码").startsWith(QStringLiteral(".版本 2\n")));
  // The clipboard gets the code with CRLF line ends, while the box shows "\n".
  EXPECT_EQ(ui_.clipboard, box("编辑框_代码").replace("\n", "\r\n"));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, QStringLiteral("已复制代码到剪辑版，请到易语言IDE粘贴使用"));
  EXPECT_EQ(ui_.messages[0].title, QStringLiteral("提示"));
  EXPECT_EQ(services_->request().url, "http://a.example/");

  // With the clipboard refusing, the second click adds a second, different message.
  ui_.clipboard_refuses = true;
  click("按钮_生成代码");
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[1].text, QStringLiteral("复制失败，请自行到代码区域复制使用"));
}

TEST_F(RequestPanel, AnalyzerReadsEveryFormatAndSaysWhichOrWhy) {
  ui_.clipboard = QStringLiteral(
      "curl 'https://api.example.com/v1/items?page=2' \\\n  -H 'user-agent: UA9' \\\n  -b 'sid=s1' \\\n"
      "  -x 'http://pu:pp@127.0.0.1:8888' -k --http2 -o out.json \\\n  --data-raw 'a=1'");
  click("按钮_分析");
  EXPECT_EQ(line("编辑框_请求地址"), "https://api.example.com/v1/items?page=2");
  EXPECT_EQ(line("编辑框_浏览器头"), "UA9");
  EXPECT_EQ(line("编辑框_Cookie"), "sid=s1");
  // The -x proxy is shown as host:port, with its credentials in brackets.
  EXPECT_EQ(line("编辑框_代理信息"), "127.0.0.1:8888[pu:pp]");
  EXPECT_EQ(box("编辑框_POST参数"), "a=1");
  EXPECT_TRUE(get<QCheckBox>("忽略证书错误")->isChecked());
  EXPECT_TRUE(get<QCheckBox>("选择框_HTTP2")->isChecked());
  EXPECT_TRUE(get<QCheckBox>("选择框_重定向")->isChecked());  // no -L: curl would not follow
  // The status names the recognised format and mentions the -o option.
  EXPECT_TRUE(state().contains(QStringLiteral("cURL (bash)")) && state().contains("-o out.json")) << state().toStdString();

  // Text in no format changes nothing and names the formats.
  ui_.clipboard = QStringLiteral("just some words");
  click("按钮_分析");
  // The address is still the one from the cURL text.
  EXPECT_EQ(line("编辑框_请求地址"), "https://api.example.com/v1/items?page=2");
  EXPECT_TRUE(state().contains(QStringLiteral("HAR"))) << state().toStdString();

  // A copied .har file: its requests are listed, and picking one reads it.
  const QString har = QString::fromStdString(::testing::TempDir()) + "panel_two_entries.har";
  // The fixture is copied into the temp dir; a copy left by an earlier run makes copy() fail,
  // which the exists() check accepts.
  ASSERT_TRUE(QFile::copy(QStringLiteral(HTTP_FIXTURES "/two_entries.har"), har) || QFile::exists(har));
  // The clipboard holds a file URL pointing to the .har copy.
  ui_.clipboard = QUrl::fromLocalFile(har).toString();
  click("按钮_分析");
  auto* entries = get<QComboBox>("组合框_HAR条目");
  EXPECT_FALSE(entries->isHidden());
  ASSERT_EQ(entries->count(), 2);
  EXPECT_EQ(entries->itemText(1), "POST https://www.example.com/api/save?from=list");
  // The first entry is read at once, before any choice is made.
  EXPECT_EQ(line("编辑框_请求地址"), "https://www.example.com/");
  // Saves a screenshot of the page with the entry list into the temp dir.
  page_->grab().save(QString::fromStdString(::testing::TempDir()) + "request_page_har.png");
  // Emitting activated directly acts as a user choosing entry index 1.
  entries->activated(1);
  EXPECT_EQ(line("编辑框_请求地址"), "https://www.example.com/api/save?from=list");
  EXPECT_EQ(get<QComboBox>("组合框_请求方式")->currentIndex(), 1);
  EXPECT_EQ(line("编辑框_Cookie"), "sid=abc; lang=zh");
  EXPECT_TRUE(state().contains(QStringLiteral("第 2 / 2 条"))) << state().toStdString();
  QFile::remove(har);
}

TEST_F(RequestPanel, RunSaysTheCharsetAndTheGeneratorWritesThePickedLanguage) {
  http_test::RawServer server([](const std::string&, int) {
    // No Content-Type header is sent, so the meta tag is the only declaration and the status must
    // name it as the source.
    return ok("<meta charset=\"utf-8\">\xE4\xB8\xAD\xE6\x96\x87");
  });
  set_line("编辑框_请求地址", QString::fromStdString(server.base() + "/page"));
  set_line("编辑框_超时时间", "0");
  click("按钮_测试");
  EXPECT_EQ(box("编辑框_请求结果"), QStringLiteral("<meta charset=\"utf-8\">中文"));
  EXPECT_TRUE(state().contains(QStringLiteral("字符集 UTF-8（网页 meta 声明）"))) << state().toStdString();

  auto* target = get<QComboBox>("组合框_代码语言");
  EXPECT_EQ(target->currentText(), QStringLiteral("易语言"));
  // The language is chosen by its shown text; the default is the first one checked above.
  target->setCurrentText(QStringLiteral("Python requests"));
  click("按钮_生成代码");
  EXPECT_TRUE(box("编辑框_代码").startsWith("import requests\n"));
  EXPECT_TRUE(box("编辑框_代码").contains(QString::fromStdString("url = '" + server.base() + "/page'")));
  // The clipboard copy uses CRLF, which is turned back into "\n" for the comparison.
  EXPECT_EQ(ui_.clipboard.replace("\r\n", "\n"), box("编辑框_代码"));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, QStringLiteral("已复制 Python requests 代码到剪辑版"));
}

}  // namespace
