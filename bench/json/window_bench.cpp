// The JSON page in the real window, end to end and offscreen, on a one-line JSON text of 14 MB (or
// the size given): the text put into the editor (as "发送到Json" puts it) until it is painted, a
// repaint, then loading into the tree, formatting, compressing and removing escapes, each until
// its result is painted. Beside each time, how long the window thread could not answer: the
// longest single event it handled (its processor time) and the longest gap between ticks of a
// timer due every millisecond (which a busy machine lengthens too); at the end the peak memory.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "foundation/controls.h"
#include "foundation/paths.h"
#include "foundation/ui_host.h"
#include "services/services.h"
#include "window/main_window.h"
#include "json/json_editor.h"
#include "json/json_panel.h"

namespace {

double peak_mb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times every event the window thread handles (outermost only): the longest is how long the
// window could not answer. Processor time of the thread, so other programs on a busy machine do
// not count; the timer gaps below count them.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) {
      const bool r = QApplication::notify(receiver, event);
      --depth_;
      return r;
    }
    const double start = thread_cpu_ms();
    const bool r = QApplication::notify(receiver, event);
    const double spent = thread_cpu_ms() - start;
    if (spent > longest_) longest_ = spent;
    --depth_;
    return r;
  }
  double take_longest() {
    const double l = longest_;
    longest_ = 0;
    return l;
  }

 private:
  int depth_ = 0;
  double longest_ = 0;
};

// The longest gap between ticks of a one-millisecond timer while a step runs.
class FreezeWatch {
 public:
  FreezeWatch() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (now - last_ > longest_) longest_ = now - last_;
      last_ = now;
    });
  }
  void start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    timer_.start();
  }
  double stop_ms() {
    const qint64 now = clock_.nsecsElapsed();
    if (now - last_ > longest_) longest_ = now - last_;
    timer_.stop();
    return static_cast<double>(longest_) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

void wait_until_idle(json::JsonPage* page) {
  QEventLoop loop;
  QObject::connect(page, &json::JsonPage::busy_changed, &loop, [&](bool busy) {
    if (!busy) loop.quit();
  });
  QTimer::singleShot(0, &loop, [&] {
    if (!page->busy()) loop.quit();
  });
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TimedApplication app(argc, argv);
  const std::size_t target = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 14u << 20;

  std::string line = "{\"records\":[";
  for (int i = 0; line.size() < target; ++i) {
    line += "{\"id\":" + std::to_string(i) + ",\"名称\":\"墨衡 \\u4e2d\\\"x\\\" " + std::to_string(i * 7) +
            "\",\"ok\":true,\"tags\":[\"a\",\"b\"]},";
  }
  line += "{}]}";
  // What the other page would hand over; the harness keeps no other copy.
  const QString text = QString::fromUtf8(line);
  const std::size_t bytes = line.size();
  line = std::string();

  QTemporaryDir tmp;
  qputenv("MOHENG_DATA_DIR", tmp.path().toUtf8());
  app::reset_data_directory();
  app::QtUiHost ui;
  app::Services services;
  app::MainWindow window(services, ui);
  window.start_up({}, nullptr, true);
  window.navigation()->setCurrentIndex(3);
  QApplication::processEvents();
  const double empty_window = peak_mb();

  auto* editor = app::find_control<json::JsonEditor>(&window, "编辑框_Json");
  auto* tree = app::find_control<QTreeView>(&window, "树型框_json");
  auto* page = window.findChild<json::JsonPage*>();
  if (!editor || !tree || !page) {
    std::fprintf(stderr, "the JSON page was not found\n");
    return 1;
  }
  FreezeWatch watch;
  auto step = [&](const char* what, const std::function<void()>& act, QWidget* shown) {
    app.take_longest();
    watch.start();
    QElapsedTimer t;
    t.start();
    act();
    wait_until_idle(page);
    shown->repaint();
    QApplication::processEvents();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const double gap = watch.stop_ms();
    const double event = std::max(app.take_longest(), 0.0);
    std::printf("%-32s %8.1f ms   longest event %5.1f ms cpu   longest timer gap %6.1f ms   peak so far %4.0f MB\n",
                what, ms, event, gap, peak_mb());
  };
  auto click = [&](const char* name) { app::find_control<QPushButton>(&window, name)->click(); };

  std::printf("one-line JSON text of %zu bytes (%lld characters)\n", bytes, static_cast<long long>(text.size()));
  step("put into the editor and painted", [&] { app::set_control_text(editor, text); }, editor);
  step("repainted", [] {}, editor);
  step("loaded into the tree", [&] { click("按钮_加载1"); }, tree);
  step("formatted", [&] { click("按钮_格式化代码1"); }, editor);
  std::printf("  (formatted: %d lines)\n", editor->lines());
  step("formatted text repainted", [] {}, editor);
  step("compressed", [&] { click("按钮_压缩1"); }, editor);
  step("escapes removed", [&] { click("按钮_去除转义"); }, editor);
  std::printf("peak memory %.0f MB; the empty window took %.0f MB\n", peak_mb(), empty_window);
  return 0;
}
