// The JSON page in the real window, end to end and offscreen, on a one-line JSON text of 14 MB (or
// the size given; "lines" after the size makes it a text of many short lines instead): the text put
// into the editor (as "发送到Json" puts it) until it is painted, a repaint, then loading into the
// tree, formatting, compressing, removing escapes and copying, each until its result is painted.
// Beside each time, how long the window thread could not answer: the longest single event it
// handled (its processor time) and the longest gap between ticks of a timer due every millisecond
// (which a busy machine lengthens too); then memory above the empty window: the peak during the step
// as a multiple of the bigger of the texts before and after it (both are held while the new one is
// swapped in), and what is held after it as a multiple of the text then shown.
#include <time.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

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
#include <cstring>
#include <functional>
#include <string>

#include "widgets/controls.h"
#include "foundation/paths.h"
#include "foundation/ui_host.h"
#include "services/services.h"
#include "window/main_window.h"
#include "pages/json/json_editor.h"
#include "pages/json/json_panel.h"
#include "window_watch.h"

namespace {

// A line of /proc/self/status in MB ("VmHWM" is the peak, "VmRSS" what is resident now).
double status_mb(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  double kb = -1;
  const std::size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::strtod(line + n + 1, nullptr);
  }
  std::fclose(f);
  return kb / 1024.0;
}

// Starts a new peak at what is resident now, so each step's own peak can be read.
bool reset_peak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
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
    if (report_over_ > 0 && spent > report_over_) {
      std::fprintf(stderr, "  slow event: %.1f ms, type %d, to %s \"%s\"\n", spent, static_cast<int>(event->type()),
                   receiver->metaObject()->className(), qPrintable(receiver->objectName()));
    }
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
  // MOHENG_BENCH_SLOW_EVENTS=ms names every event that took longer, to find the one to cut.
  const double report_over_ = qEnvironmentVariableIntValue("MOHENG_BENCH_SLOW_EVENTS");
};

// The real clipboard, but a message box (the copy button's "copied") is answered at once instead of
// waiting for a click.
class BenchUi : public app::QtUiHost {
 public:
  app::MessageAnswer message_box(const QString& text, const QString&, app::MessageIcon, app::MessageButtons) override {
    last_message = text;
    return app::MessageAnswer::Ok;
  }
  QString last_message;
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
  const bool many_lines = argc > 2 && std::strcmp(argv[2], "lines") == 0;

  QTemporaryDir tmp;
  qputenv("MOHENG_DATA_DIR", tmp.path().toUtf8());
  app::reset_data_directory();
  BenchUi ui;
  app::Services services;
  app::MainWindow window(services, ui);
  window.start_up({}, nullptr, true);
  window.navigation()->setCurrentIndex(3);
  QApplication::processEvents();
  const double empty_window = status_mb("VmRSS");

  auto* editor = app::find_control<json::JsonEditor>(&window, "编辑框_Json");
  auto* tree = app::find_control<QTreeView>(&window, "树型框_json");
  auto* page = window.findChild<json::JsonPage*>();
  if (!editor || !tree || !page) {
    std::fprintf(stderr, "the JSON page was not found\n");
    return 1;
  }

  // What the other page would hand over, built in place (it is handed over and dropped below).
  QString text;
  text.reserve(static_cast<qsizetype>(target) + 256);
  text += QStringLiteral("{\"records\":[");
  std::size_t bytes = 12;
  for (int i = 0; bytes < target; ++i) {
    const QString record = QString::fromUtf8(many_lines ? "\n\t{\"id\": " : "{\"id\":") + QString::number(i) +
                           QString::fromUtf8(many_lines ? ",\n\t\t\"名称\": " : ",\"名称\":") +
                           QString::fromUtf8("\"墨衡 \\u4e2d\\\"x\\\" ") + QString::number(i * 7) +
                           QString::fromUtf8(many_lines ? "\",\n\t\t\"ok\": true,\n\t\t\"tags\": [\"a\", \"b\"]\n\t},"
                                                        : "\",\"ok\":true,\"tags\":[\"a\",\"b\"]},");
    bytes += static_cast<std::size_t>(record.toUtf8().size());
    text += record;
  }
  text += QStringLiteral("{}]}");
  bytes += 4;
  double text_mb = static_cast<double>(bytes) / (1 << 20);

  if (!reset_peak()) std::fprintf(stderr, "the peak memory cannot be reset: peaks below are the process's\n");
  FreezeWatch watch;
  double run_peak = 0;
  const QString grab_dir = qEnvironmentVariable("MOHENG_BENCH_GRAB");
  int grabs = 0;
  auto step = [&](const char* what, const std::function<void()>& act, QWidget* shown) {
    reset_peak();
    app.take_longest();
    watch.start();
    QElapsedTimer t;
    t.start();
    // Run as an event of the window thread, as a click is, so its own time is counted too.
    QTimer::singleShot(0, &app, act);
    wait_until_idle(page);
    shown->repaint();
    QApplication::processEvents();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const double gap = watch.stop_ms();
    const double event = std::max(app.take_longest(), 0.0);
    const double peak = status_mb("VmHWM") - empty_window;
#ifdef __GLIBC__
    // The page gives free pages back on its own working threads, which may not have run yet: what
    // is held counts live memory only.
    malloc_trim(0);
#endif
    const double held = status_mb("VmRSS") - empty_window;
    // The window holds the text before and the text after a step at once while it is swapped in.
    const double now_mb = static_cast<double>(editor->snapshot().size()) / (1 << 20);
    const double holds = std::max(text_mb, now_mb);
    text_mb = now_mb;
    run_peak = std::max(run_peak, peak / holds);
    // MOHENG_BENCH_GRAB=folder keeps a picture of the window after each step, to look at.
    if (!grab_dir.isEmpty()) window.grab().save(grab_dir + QStringLiteral("/step%1.png").arg(++grabs));
    std::printf("%-26s %8.1f ms   longest event %5.1f ms cpu   timer gap %6.1f ms   text %4.0f MB   peak %5.0f MB (%4.1fx)   held %5.0f MB (%4.1fx)\n",
                what, ms, event, gap, now_mb, peak, peak / holds, held, held / now_mb);
  };
  auto click = [&](const char* name) { app::find_control<QPushButton>(&window, name)->click(); };

  std::printf("%s JSON text of %zu bytes (%lld characters); memory is counted above the empty window's %.0f MB\n",
              many_lines ? "many-line" : "one-line", bytes, static_cast<long long>(text.size()), empty_window);
  // The harness's copy goes once it is handed over: only what the window holds is counted.
  step("put into the editor", [&] {
    app::set_control_text(editor, text);
    text = QString();
  }, editor);
  step("repainted", [] {}, editor);
  step("loaded into the tree", [&] { click("按钮_加载1"); }, tree);
  std::printf("  (%d nodes; the document's node table holds %.0f MB)\n", services.json().node_count(),
              static_cast<double>(services.json().nodes().memory_bytes()) / (1 << 20));
  step("formatted", [&] { click("按钮_格式化代码1"); }, editor);
  std::printf("  (formatted: %d lines)\n", editor->lines());
  step("formatted text repainted", [] {}, editor);
  step("compressed", [&] { click("按钮_压缩1"); }, editor);
  step("escapes removed", [&] { click("按钮_去除转义"); }, editor);
  step("copied", [&] { click("按钮_复制js1"); }, editor);
  if (ui.clipboard_text().size() != editor->full_text().size()) {
    std::fprintf(stderr, "the copy button did not copy the whole text (%s)\n", qPrintable(ui.last_message));
    return 1;
  }
  std::printf("highest peak of a step: %.1fx the bigger of the texts before and after it\n", run_peak);
  return 0;
}
