// The request page in the real window, end to end and offscreen, on a 50 MB answer (or the size
// given) from a loopback server this benchmark starts: the request sent as a user clicks it until
// the answer is painted in the result box, a repaint, then "发送到Json", loading into the tree and
// formatting, each until its result is painted. Beside each time, how long the window thread could
// not answer (its longest busy stretch between two waits for input, in processor time of the
// thread, and the longest gap between ticks of a timer due every millisecond) and the peak memory. The server runs in a child process, so its
// copy of the answer is not counted in the window's memory.
//
// Usage: bench_request_window [MEGABYTES] [json|html] [--pages] [--grab DIR]
//   json: one line of JSON records (sent on, loaded, formatted); html: many lines of markup (shown
//   and sent on). --pages sends the answer to the text page and encodes it in Base64, then to the
//   regex page and lists the matches of \d+, instead of the JSON page's steps (peak memory is a
//   high-water mark, so each run measures one path). --grab saves the pages shown as PNG files in DIR.
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "codec/encoding_ops.h"
#include "codec/qt_text.h"
#include "widgets/large_text_box.h"
#include "widgets/controls.h"
#include "foundation/paths.h"
#include "foundation/ui_host.h"
#include "services/services.h"
#include "window/main_window.h"
#include "pages/json/json_editor.h"
#include "pages/json/json_panel.h"
#include "window_watch.h"

namespace {

double peak_mb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::uint64_t fnv1a(const char* p, std::size_t n, std::uint64_t h = 1469598103934665603ULL) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ULL;
  return h;
}

// The answers: one line of JSON records as an API gives them, or many lines of markup.
std::string make_body(bool json, std::size_t target) {
  std::string body;
  body.reserve(target + 256);
  if (json) {
    body = "{\"records\":[";
    for (int i = 0; body.size() < target; ++i) {
      body += "{\"id\":" + std::to_string(i) + ",\"名称\":\"墨衡 中文 " + std::to_string(i * 7) +
              "\",\"ok\":true,\"tags\":[\"a\",\"b\"]},";
    }
    body += "{}]}";
  } else {
    body = "<html><body><table>\n";
    for (int i = 0; body.size() < target; ++i) {
      body += "<tr><td class=\"id\">" + std::to_string(i) + "</td><td>墨衡 第 " + std::to_string(i) +
              " 行 text</td><td><a href=\"/item/" + std::to_string(i) + "\">link</a></td></tr>\n";
    }
    body += "</table></body></html>\n";
  }
  return body;
}

bool send_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

struct Server {
  pid_t pid = -1;
  int port = 0;
  std::size_t size = 0;
  std::uint64_t hash = 0;
};

// A child process answering every request on 127.0.0.1 (an ephemeral port) with the body; it
// tells the parent its port, the body's size and hash through a pipe, and ends with the parent.
Server start_server(bool json, std::size_t target) {
  Server s;
  int report[2];
  if (pipe(report) != 0) return s;
  s.pid = fork();
  if (s.pid < 0) return s;
  if (s.pid == 0) {
    close(report[0]);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string body = make_body(json, target);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 8) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      _exit(1);
    }
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%d %zu %llu\n", ntohs(addr.sin_port), body.size(),
                                static_cast<unsigned long long>(fnv1a(body.data(), body.size())));
    if (write(report[1], line, static_cast<std::size_t>(n)) != n) _exit(1);
    close(report[1]);
    const std::string head = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") +
                             (json ? "application/json" : "text/html") + "; charset=utf-8\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    for (;;) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t r = recv(fd, buf, sizeof buf, 0);
        if (r <= 0) break;
        request.append(buf, static_cast<std::size_t>(r));
      }
      if (send_all(fd, head.data(), head.size())) send_all(fd, body.data(), body.size());
      shutdown(fd, SHUT_WR);
      while (recv(fd, buf, sizeof buf, 0) > 0) {
      }
      close(fd);
    }
  }
  close(report[1]);
  char line[128] = {};
  std::size_t got = 0;
  while (got < sizeof line - 1) {
    const ssize_t r = read(report[0], line + got, sizeof line - 1 - got);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  close(report[0]);
  unsigned long long hash = 0;
  if (std::sscanf(line, "%d %zu %llu", &s.port, &s.size, &hash) != 3) s.port = 0;
  s.hash = hash;
  return s;
}

// The longest stretch the window thread ran without going back to wait for input: from the event
// loop's waking to its next wait, in processor time of the thread (so other programs on a busy
// machine do not count; the timer gaps below count them). Work started outside any event loop, as a
// click made here is, counts from the start of the step.
class BusyWatch {
 public:
  BusyWatch() {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    // A loop entered while the thread is already running (processEvents) wakes without having waited.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
      if (woke_ < 0) woke_ = thread_cpu_ms();
    });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { end_stretch(); });
  }
  void start() {
    woke_ = thread_cpu_ms();
    longest_ = 0;
  }
  double stop_ms() {
    end_stretch();
    return longest_;
  }

 private:
  void end_stretch() {
    if (woke_ < 0) return;
    longest_ = std::max(longest_, thread_cpu_ms() - woke_);
    woke_ = -1;
  }
  double woke_ = -1;
  double longest_ = 0;
};

// The text and regex pages with the answer sent to them: "发送到字符串" and Base64 encoding,
// "发送到正则" and a match listing every number. Returns the exit status.
template <typename Step, typename Grab>
int run_pages(app::MainWindow& window, Step& step, Grab& grab, const Server& server, double answer_mb,
              double empty_window) {
  auto* input = app::find_control<QPlainTextEdit>(&window, "编辑框_编码前");
  auto* output = app::find_control<QPlainTextEdit>(&window, "编辑框_编码后");
  auto* test_text = app::find_control<QPlainTextEdit>(&window, "正则_测试文本");
  auto* expression = app::find_control<QPlainTextEdit>(&window, "正则_表达式");
  auto* results = app::find_control<QTableView>(&window, "正则_结果");
  if (!input || !output || !test_text || !expression || !results) {
    std::fprintf(stderr, "a control of the text or regex page was not found\n");
    return 1;
  }
  auto click = [&](const char* name) { app::find_control<QPushButton>(&window, name)->click(); };
  double longest = 0;
  auto barred = [&](const char* what, const std::function<void()>& act, QWidget* shown) {
    longest = std::max(longest, step(what, act, shown));
  };
  barred("sent to the text page", [&] { click("按钮_发送到字符串"); }, input);
  barred("Base64 encoded", [&] { click("Base64编码"); }, output);
  grab("text_page.png");
  const double text_growth = peak_mb() - empty_window;
  expression->setPlainText(QStringLiteral("\\d+"));
  barred("sent to the regex page", [&] { click("按钮_发送到正则"); }, test_text);
  grab("regex_text.png");
  barred("matched \\d+ and listed", [&] { click("正则_匹配"); }, results);
  barred("match list scrolled to the end", [&] { results->scrollToBottom(); }, results);
  grab("regex_matches.png");
  const double peak = peak_mb();
  const QString encoded = app::control_text(output);
  std::printf("Base64 result: %lld characters; matches listed: %d\n", static_cast<long long>(encoded.size()),
              results->model()->rowCount());
  std::printf("peak memory %.0f MB; the empty window took %.0f MB; growth %.0f MB = %.1f x the answer\n", peak,
              empty_window, peak - empty_window, (peak - empty_window) / answer_mb);
  std::printf("bar: longest busy stretch while sent, encoded and matched %.1f ms (at most 100): %s\n", longest,
              longest <= 100 ? "met" : "NOT MET");
  // Held once encoded: the answer (shared by the three boxes) and its Base64 form, a third bigger.
  std::printf("bar: growth once encoded %.0f MB = %.1f x the text held (at most 3): %s\n", text_growth,
              text_growth / (answer_mb * 7 / 3), text_growth <= 3 * answer_mb * 7 / 3 ? "met" : "NOT MET");
  // Checked after the figures: the button's result is that of the whole text, the regex page holds all of it.
  const bool fast = app::find_control<QCheckBox>(&window, "选择框_极速")->isChecked();
  auto* big_input = qobject_cast<app::LargeTextBox*>(input);
  const Text source = big_input ? big_input->whole_text() : codec::from_multiline(input->toPlainText());
  const bool right =
      encoded == codec::to_multiline(codec::encoding_output(codec::EncodingButton::Base64Encode, source, fast));
  std::printf("the Base64 result is that of the whole answer: %s\n", right ? "yes" : "NO");
  const QByteArray held = app::control_text(test_text).toUtf8();
  const bool whole = static_cast<std::size_t>(held.size()) == server.size &&
                     fnv1a(held.constData(), static_cast<std::size_t>(held.size())) == server.hash;
  std::printf("the regex page holds the whole answer: %s\n", whole ? "yes" : "NO");
  return whole && right ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::size_t megabytes = 50;
  bool json = true;
  QString grab_dir;
  bool pages = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "json") == 0) json = true;
    else if (std::strcmp(argv[i], "html") == 0) json = false;
    else if (std::strcmp(argv[i], "--pages") == 0) pages = true;
    else if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc) grab_dir = QString::fromLocal8Bit(argv[++i]);
    else megabytes = std::strtoull(argv[i], nullptr, 10);
  }
  // Started before the window, so the child carries none of it.
  const Server server = start_server(json, megabytes << 20);
  if (server.port == 0) {
    std::fprintf(stderr, "the loopback server did not start\n");
    return 1;
  }

  QApplication app(argc, argv);
  QTemporaryDir tmp;
  qputenv("MOHENG_DATA_DIR", tmp.path().toUtf8());
  app::reset_data_directory();
  app::QtUiHost ui;
  app::Services services;
  app::MainWindow window(services, ui);
  window.start_up({}, nullptr, true);
  window.navigation()->setCurrentIndex(0);
  QApplication::processEvents();
  const double empty_window = peak_mb();

  auto* result = app::find_control<QPlainTextEdit>(&window, "编辑框_请求结果");
  auto* editor = app::find_control<json::JsonEditor>(&window, "编辑框_Json");
  auto* tree = app::find_control<QTreeView>(&window, "树型框_json");
  auto* page = window.findChild<json::JsonPage*>();
  auto* url = app::find_control<QLineEdit>(&window, "编辑框_请求地址");
  auto* timeout = app::find_control<QLineEdit>(&window, "编辑框_超时时间");
  if (!result || !editor || !tree || !page || !url || !timeout) {
    std::fprintf(stderr, "a control of the request or JSON page was not found\n");
    return 1;
  }
  url->setText(QStringLiteral("http://127.0.0.1:%1/answer").arg(server.port));
  timeout->setText(QStringLiteral("0"));  // the click waits until the answer is in, as a user would

  // Done when neither the result box (which may work on its whole text off the window thread and
  // says so in its "busy" property) nor the JSON page is busy.
  // The text page's buttons are disabled while it converts.
  auto* base64 = app::find_control<QPushButton>(&window, "Base64编码");
  auto idle = [&] { return !result->property("busy").toBool() && !page->busy() && (!base64 || base64->isEnabled()); };
  FreezeWatch watch;
  BusyWatch busy;
  double longest_stretch = 0;  // over the steps the window's bar is about
  auto step = [&](const char* what, const std::function<void()>& act, QWidget* shown, bool barred = true) -> double {
    watch.start();
    busy.start();
    QElapsedTimer t;
    t.start();
    act();
    while (!idle()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    shown->repaint();
    QApplication::processEvents();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const double gap = watch.stop_ms();
    const double event = busy.stop_ms();
    if (barred) longest_stretch = std::max(longest_stretch, event);
    std::printf("%-34s %9.1f ms   longest busy stretch %7.1f ms cpu   longest timer gap %7.1f ms   peak so far %5.0f MB\n",
                what, ms, event, gap, peak_mb());
    std::fflush(stdout);
    return event;
  };
  auto click = [&](const char* name) { app::find_control<QPushButton>(&window, name)->click(); };
  auto grab = [&](const char* name) {
    if (grab_dir.isEmpty()) return;
    const QString path = grab_dir + QLatin1Char('/') + QString::fromUtf8(name);
    if (!window.grab().save(path)) std::fprintf(stderr, "could not save %s\n", qPrintable(path));
  };

  std::printf("%s answer of %zu bytes (UTF-8) from a loopback server\n", json ? "one-line JSON" : "many-line HTML",
              server.size);
  const double answer_mb = static_cast<double>(server.size) / 1048576.0;
  step("sent, answered and shown", [&] { click("按钮_测试"); }, result);
  step("result box repainted", [] {}, result);
  const double shown_growth = peak_mb() - empty_window;
  grab("request_page.png");
  if (pages) return run_pages(window, step, grab, server, answer_mb, empty_window);
  step("sent to the JSON page", [&] { click("按钮_发送到Json"); }, editor);
  const double sent_growth = peak_mb() - empty_window;
  grab("json_page.png");
  // A long line is kept whole beside the shown pieces, so this reads it without a copy; a text of
  // many lines is copied out of the editor, after the figures of the steps that follow.
  int status = 0;
  QByteArray sent = json ? editor->full_utf8() : QByteArray();
  auto check = [&](const char* what, const QByteArray& text) {
    const bool whole = static_cast<std::size_t>(text.size()) == server.size &&
                       fnv1a(text.constData(), static_cast<std::size_t>(text.size())) == server.hash;
    std::printf("%s: %s\n", what, whole ? "yes" : "NO");
    return whole;
  };
  if (json && !check("the JSON page received the whole answer", sent)) status = 1;
  sent = QByteArray();
  if (json) {
    step("loaded into the tree", [&] { click("按钮_加载1"); }, tree);
    step("formatted", [&] { click("按钮_格式化代码1"); }, editor, false);
  }
  const double peak = peak_mb();
  std::printf("peak memory %.0f MB; the empty window took %.0f MB; growth %.0f MB = %.1f x the answer\n", peak,
              empty_window, peak - empty_window, (peak - empty_window) / answer_mb);
  // The bars: no freeze over 100 ms while the answer is shown, sent and loaded; the window's growth
  // at most three times the text it holds (the answer once when shown, twice once sent on).
  std::printf("bar: longest busy stretch while shown, sent%s %.1f ms (at most 100): %s\n", json ? " and loaded" : "",
              longest_stretch, longest_stretch <= 100 ? "met" : "NOT MET");
  std::printf("bar: growth when shown %.0f MB = %.1f x the answer (at most 3): %s\n", shown_growth,
              shown_growth / answer_mb, shown_growth <= 3 * answer_mb ? "met" : "NOT MET");
  std::printf("bar: growth once sent on %.0f MB = %.1f x the two copies held (at most 3): %s\n", sent_growth,
              sent_growth / (2 * answer_mb), sent_growth <= 6 * answer_mb ? "met" : "NOT MET");
  // What the result box gives to copy and send on is the whole answer.
  if (!check("the result box holds the whole answer", app::control_text(result).toUtf8())) status = 1;
  if (!json && !check("the JSON page received the whole answer", editor->full_utf8())) status = 1;
  kill(server.pid, SIGKILL);
  waitpid(server.pid, nullptr, 0);
  return status;
}
