/*
 * Builds the script page: six editor tabs, a tool strip, a run bar shown only during runs, and the
 * result box that log_line writes to. A ScriptPanel child of the page holds the handlers and the
 * shared state. Script-evaluating actions go through start_run: the page's fields and a copy of
 * the editor text are packed into a Run and posted to the script service's thread, and finish_run
 * then replays the recorded edits and writes back what changed. Lighter actions go through act,
 * directly on the editor. The default-script list and items are fetched on a separate cancellable
 * thread, and the results are queued back to the window thread.
 */
#include "pages/script/script_panel.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "codec/qt_text.h"
#include "foundation/file_dialogs.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/snippet.h"
#include "foundation/ui_host.h"
#include "http/curl_transfer.h"
#include "http/object_engine.h"
#include "http/request_assembly.h"
#include "script/call_codegen.h"
#include "script/default_scripts.h"
#include "script/deobfuscate.h"
#include "pages/script/qsci_buffer.h"
#include "pages/script/script_files.h"
#include "script/script_io.h"
#include "script/script_thread.h"
#include "script/transforms.h"
#include "script/workbench.h"
#include "services/services.h"

namespace script {
namespace {

// Turns a UTF-8 literal into the GBK Text that log lines and messages are built from.
Text g(const char* utf8) { return codec::gbk(utf8); }

// The default-script list fetches its items each time it is about to open. When before_popup
// answers false the list opens later, once its items have arrived.
class PopupComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Returning false suppresses the popup. begin_list_fetch returns false once it has started a
  // fetch, and opens the list itself when the items arrive.
  std::function<bool()> before_popup;
  void showPopup() override {
    if (before_popup && !before_popup()) return;
    QComboBox::showPopup();
  }
  // Bypasses before_popup, so opening the list after a fetch does not start another fetch.
  void show_fetched_popup() { QComboBox::showPopup(); }
};

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = app::make_control<QPushButton>(parent, name, QString::fromUtf8(caption));
  b->setAutoDefault(false);
  return b;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
  return app::make_control<QCheckBox>(parent, name, QString::fromUtf8(caption));
}

// Milliseconds as seconds with one decimal, e.g. 1234 gives "1.2".
QString seconds(qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1); }

// Compares pairwise and in order: the same items in a different order count as different. Two
// empty lists are equal.
bool same_functions(const std::vector<FunctionItem>& a, const std::vector<FunctionItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].text != b[i].text || a[i].num_args != b[i].num_args) return false;
  return true;
}

// What a fetch of the maker's index or of one of its scripts gave: the text, or why there is none.
struct Fetched {
  Text body;
  Text failure;  // GBK; "" when the body arrived
};

// Uses a 5-second timeout and passes the cancel flag to the engine. An engine failure and any
// status other than 200 both become a failure text.
Fetched fetch_text(Text url, const std::atomic<bool>* cancel) {
  http::ObjectArgs args;
  args.timeout = 5;
  args.cancel = cancel;
  http::EngineReport report;
  args.report = &report;
  int status = 0;
  args.status = &status;
  Fetched out;
  out.body = http::网页_访问_对象_文本(url, args);
  if (report.failure) out.failure = http::failure_message(report.failure, http::object_limits(args, http::kFetchMaxBody));
  // An error page is no script and no index.
  else if (status != 200) out.failure = g("服务器应答 HTTP ") + std::to_string(status);
  // The body is cleared on failure, so callers can treat a non-empty body as a usable one.
  if (!out.failure.empty()) out.body.clear();
  return out;
}

// The page's handlers and the state they share (the search position is one for all tabs).
class ScriptPanel : public ScriptRuns {
 public:
  // This name is what script_runs looks up among the page's direct children.
  ScriptPanel(QWidget* page, app::PanelContext ctx) : ScriptRuns(page), ctx_(ctx) {
    setObjectName(QStringLiteral("脚本运行"));
  }
  ~ScriptPanel() override;

  void build(QWidget* page);
  // True from a successful post in start_run until finish_run resets run_.
  bool running() const override { return run_ != nullptr; }
  void stop() override;

 private:
  // One run on the script thread: what it was given and what it hands back.
  struct Run {
    QString what;                   // the caption of the button that started it
    QPointer<QsciScintilla> editor;  // where its result lands
    // start_run makes the editor read-only, so the state it had before is kept here and restored
    // when the run ends.
    bool editor_was_read_only = false;
    RecordingBuffer buffer;         // the editor's text, worked on off the window thread
    Workbench wb;                   // the page as the run found it, then as the run left it
    Workbench start;                // the page's list, label and call when the run started
    std::optional<TypedValue> to_view;  // an object result the user is asked about afterwards
    // Set by stop(). A stopped run ends with a log line giving its time, and its object result is
    // not offered.
    bool stop_requested = false;
    // Started once the run has been posted. show_elapsed and the stop message read it.
    QElapsedTimer clock;
  };

  QsciScintilla* current_editor() const {
    const int i = tabs_->currentIndex();
    // Only tab indices 0..5 have editors. A -1 index (no current tab) gives null.
    return i >= 0 && i < 6 ? editors_[i] : nullptr;
  }
  // The current editor for actions that change its text; none while a run works on it.
  QsciScintilla* editable_editor() {
    QsciScintilla* ed = current_editor();
    // Compares the run's guarded pointer with the current editor, so only the tab that is being
    // run is refused.
    if (ed && run_ && run_->editor == ed) {
      log(g("提示：本标签的代码正在运行，请等待运行结束或点击停止"));
      return nullptr;
    }
    return ed;
  }

  RunOptions run_options() const {
    RunOptions o;
    o.auto_declare = auto_declare_->isChecked();
    o.v8_extended = v8ex_->isChecked();
    o.browser_env = browser_env_->isChecked();
    o.env = request_page_env();
    // The time limit comes from the application's settings on every call, so each run uses the
    // value current when it starts.
    o.time_limit_ms = app::script_timeout_ms();
    return o;
  }

  // The page's controls into a workbench (without editor and engine).
  void read_page(Workbench& wb) const {
    wb.v8 = &ctx_.services.v8();
    wb.options = run_options();
    wb.call = codec::from_qstring(call_->text());
    wb.signature = codec::from_qstring(signature_->text());
    wb.data_dir = app::data_directory();
    // The list is rebuilt from the combo's items; each item's data holds its argument count.
    wb.functions.clear();
    for (int i = 0; i < functions_->count(); ++i)
      wb.functions.push_back({codec::from_qstring(functions_->itemText(i)), functions_->itemData(i).toInt()});
    wb.current_function = functions_->currentIndex();
  }

  void show_functions(const Workbench& wb) {
    std::vector<FunctionItem> shown;
    for (int i = 0; i < functions_->count(); ++i)
      shown.push_back({codec::from_qstring(functions_->itemText(i)), functions_->itemData(i).toInt()});
    // The combo is refilled only when the list really differs, so an unchanged list keeps its
    // items. Signals are blocked while it is refilled and re-selected.
    if (!same_functions(shown, wb.functions)) {
      const QSignalBlocker block(functions_);
      functions_->clear();
      for (const FunctionItem& f : wb.functions) functions_->addItem(codec::to_qstring(f.text), f.num_args);
    }
    // The selection is set even when the list is unchanged. A current_function of -1 leaves
    // nothing selected.
    if (wb.current_function != functions_->currentIndex()) {
      const QSignalBlocker block(functions_);
      functions_->setCurrentIndex(wb.current_function);
    }
  }

  // Runs an action that evaluates no script (choosing a function, the browser run) at once, on
  // the current editor, then shows its state.
  void act(const std::function<void(Workbench&)>& action) {
    // Runs synchronously on the window thread with a QsciBuffer over the live editor, and sets no
    // engine or stop signal on the workbench. Afterwards the function list, signature and call are
    // always shown from the workbench.
    QsciScintilla* ed = current_editor();
    if (!ed) return;
    QsciBuffer buffer(ed);
    Workbench wb;
    read_page(wb);
    wb.editor = &buffer;
    // A desktop without a browser is reported in the window, with the page's path to copy.
    wb.hooks.open_page = [this](const std::string& path) { return app::open_address(ctx_.ui, QString::fromUtf8(path.c_str())); };
    action(wb);
    show_functions(wb);
    signature_->setText(codec::to_qstring(wb.signature));
    call_->setText(codec::to_qstring(wb.call));
  }

  void start_run(const char* what, std::function<void(Workbench&)> action);
  void finish_run(const std::shared_ptr<Run>& run);
  void show_running(bool on);
  void show_elapsed();

  void log(const Text& text) { log_line(ctx_.window, text); }

  // The browser environment takes the request page's fields as they stand; a browser string left
  // empty is the one a request would send.
  BrowserEnvOptions request_page_env() const {
    auto field = [this](const char* name) {
      const QLineEdit* e = app::find_control<QLineEdit>(ctx_.window, name);
      return e ? codec::from_qstring(e->text()) : Text();
    };
    // A field whose control is missing reads as empty Text.
    BrowserEnvOptions env{field("编辑框_请求地址"), field("编辑框_来源地址"), field("编辑框_浏览器头"), field("编辑框_Cookie")};
    if (env.user_agent.empty()) env.user_agent = http::kDefaultUserAgent;
    return env;
  }

  void view_object(const TypedValue& value);
  bool ask_view_object();
  void copy_script();
  void export_script();
  void import_script();
  bool begin_list_fetch();
  void insert_default_script(int index);
  void start_fetch(Text url, std::function<void(const Fetched&)> done);
  void show_fetching(bool on, const QString& what);
  void generate_call_code();

  app::PanelContext ctx_;
  // find_next advances this by reference, so the next click continues after the last hit,
  // whichever tab it was made in.
  int search_pos_ = 0;
  // True when the list holds the built-in library names instead of a fetched index.
  // insert_default_script then takes the text from the library instead of fetching it.
  bool carried_list_ = false;

  std::shared_ptr<Run> run_;
  QTimer ticker_;
  // Only one fetch thread exists at a time; start_fetch joins the previous one before starting
  // another.
  std::thread fetch_thread_;
  std::shared_ptr<std::atomic<bool>> fetch_cancel_;
  // True while a fetch is pending. It blocks a new list fetch and any insertion from the list.
  bool fetching_ = false;

  QTabWidget* tabs_ = nullptr;
  // editors_[i] is the editor on tab i.
  QsciScintilla* editors_[6] = {};
  QCheckBox* auto_declare_ = nullptr;
  QCheckBox* v8ex_ = nullptr;
  QCheckBox* browser_env_ = nullptr;
  QCheckBox* whole_word_ = nullptr;
  QComboBox* functions_ = nullptr;
  QLabel* signature_ = nullptr;
  QLineEdit* call_ = nullptr;
  QLineEdit* find_text_ = nullptr;
  PopupComboBox* defaults_ = nullptr;
  QComboBox* forms_ = nullptr;
  std::vector<QPushButton*> run_buttons_;  // the buttons that start a run; off while one runs
  QWidget* run_bar_ = nullptr;
  QLabel* run_label_ = nullptr;
  QPushButton* stop_ = nullptr;
  QShortcut* escape_ = nullptr;
};

ScriptPanel::~ScriptPanel() {
  // The script thread and the fetch post their results to this object: both end before it goes.
  if (run_) {
    ctx_.services.script().stop();
    ctx_.services.script().wait_idle();
  }
  // The cancel flag is raised before the join, so a pending transfer aborts instead of running to
  // its timeout.
  if (fetch_cancel_) *fetch_cancel_ = true;
  if (fetch_thread_.joinable()) fetch_thread_.join();
}

void ScriptPanel::build(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(3);
  tabs_ = app::make_control<QTabWidget>(page, "高级选择夹_Js标签");
  for (int i = 0; i < 6; ++i) {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    // Editors are named 代码编辑框1..6, while the tab captions count from New0.
    const QByteArray name = "代码编辑框" + QByteArray::number(i + 1);
    editors_[i] = app::make_control<QsciScintilla>(p, name.constData());
    l->addWidget(editors_[i]);
    tabs_->addTab(p, QStringLiteral("New%1").arg(i));
  }
  column->addWidget(tabs_, 1);

  auto* strip = app::make_control<QFrame>(page, "外形框2");
  strip->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QVBoxLayout(strip);
  grid->setContentsMargins(4, 3, 4, 3);
  grid->setSpacing(3);
  // Each call appends a new horizontal row to the strip and returns it.
  auto row = [&] {
    auto* r = new QHBoxLayout;
    r->setSpacing(4);
    grid->addLayout(r);
    return r;
  };

  QHBoxLayout* r1 = row();
  QPushButton* load = button(strip, "按钮_加载", "加载代码");
  auto_declare_ = check(strip, "选择框_自动声明", "自动声明");
  browser_env_ = check(strip, "选择框_浏览器环境", "浏览器环境");
  browser_env_->setToolTip(QStringLiteral("在类似浏览器的全局环境中加载和运行：window、navigator、location、document、"
                                          "localStorage、atob/btoa、定时器，取自网页提交页的地址、来源、浏览器头和Cookie"));
  functions_ = app::make_control<QComboBox>(strip, "组合框_方法表");
  functions_->setMinimumWidth(170);
  functions_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  signature_ = app::make_control<QLabel>(strip, "标签_函数");
  signature_->setMinimumWidth(120);
  call_ = app::make_line(strip, "编辑框_函数");
  r1->addWidget(load);
  r1->addWidget(auto_declare_);
  r1->addSpacing(8);  // two boxes side by side: the gap shows which caption is whose
  r1->addWidget(browser_env_);
  r1->addWidget(new QLabel(QStringLiteral("函数列表："), strip));
  r1->addWidget(functions_, 2);
  r1->addWidget(signature_, 2);
  r1->addWidget(call_, 3);

  QHBoxLayout* r2 = row();
  QPushButton* run_system_b = button(strip, "按钮_运行_系统", "系统运行");
  QPushButton* run_v8_b = button(strip, "按钮_运行_V8", "V8运行");
  v8ex_ = check(strip, "选择框_V8Ex", "V8Ex");
  QPushButton* run_browser_b = button(strip, "按钮_运行_浏览器", "浏览器");
  QPushButton* format_b = button(strip, "按钮_格式化代码", "格式化");
  QPushButton* compress_b = button(strip, "按钮_压缩", "压缩");
  QPushButton* pack_b = button(strip, "按钮_eval加密", "eval加密");
  QPushButton* unpack_b = button(strip, "按钮_eval解密", "eval解密");
  QPushButton* jsfuck_b = button(strip, "按钮_解密Jsfuck", "Jsfuck");
  QPushButton* deobfuscate_b = button(strip, "按钮_解混淆", "解混淆");
  deobfuscate_b->setToolTip(QStringLiteral("逐层去除混淆（eval打包、编码的eval、JJencode、AAencode、字符串数组），"
                                           "每层都可撤销"));
  QPushButton* false_b = button(strip, "按钮_处理计算结果为假", "处理假");
  for (QWidget* w : std::initializer_list<QWidget*>{run_system_b, run_v8_b, v8ex_, run_browser_b, format_b, compress_b,
                                                    pack_b, unpack_b, jsfuck_b, deobfuscate_b, false_b})
    r2->addWidget(w);

  QHBoxLayout* r3 = row();
  defaults_ = app::make_control<PopupComboBox>(strip, "组合框_默认Js");
  defaults_->setMinimumWidth(120);
  defaults_->setToolTip(QStringLiteral("默认Js脚本"));
  defaults_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  whole_word_ = check(strip, "选择框_大小写", "全字匹配");
  find_text_ = app::make_line(strip, "编辑框_查找");
  find_text_->setMinimumWidth(110);
  QPushButton* find_b = button(strip, "按钮_JS查找", "查找");
  QPushButton* clear_b = button(strip, "按钮_清空js", "清空");
  QPushButton* copy_b = button(strip, "按钮_复制js", "复制");
  QPushButton* export_b = button(strip, "按钮_导出Js", "导出Js");
  QPushButton* import_b = button(strip, "按钮_导入js", "导入js");
  forms_ = app::make_control<QComboBox>(strip, "组合框_生成代码");
  for (const Text& name : call_form_names()) forms_->addItem(codec::to_qstring(name));
  // The first form is chosen up front, so generate_call_code has a form whenever the list is not
  // empty.
  forms_->setCurrentIndex(0);
  QPushButton* gen_b = button(strip, "按钮_生成系统代码", "生成代码");
  r3->addWidget(defaults_, 1);
  r3->addWidget(whole_word_);
  r3->addWidget(find_text_, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{find_b, clear_b, copy_b, export_b, import_b, forms_, gen_b})
    r3->addWidget(w);
  // A small minimum lets the buttons shrink when the window is narrow.
  for (QPushButton* b : strip->findChildren<QPushButton*>()) b->setMinimumWidth(20);
  column->addWidget(strip);

  // Shown only while a run is in progress, between the tool strip and the result box: the tabs
  // above give up its height, so nothing is covered.
  run_bar_ = app::make_control<QFrame>(page, "外形框_运行");
  auto* bar = new QHBoxLayout(run_bar_);
  bar->setContentsMargins(4, 0, 4, 0);
  bar->setSpacing(6);
  auto* busy = new QProgressBar(run_bar_);
  busy->setRange(0, 0);  // no measure of how far a script is: a moving bar says it is alive
  busy->setTextVisible(false);
  busy->setFixedWidth(90);
  busy->setMaximumHeight(14);
  run_label_ = app::make_control<QLabel>(run_bar_, "标签_运行状态");
  stop_ = button(run_bar_, "按钮_停止运行", "停止");
  stop_->setToolTip(QStringLiteral("停止正在运行的脚本（Esc）"));
  bar->addWidget(busy);
  bar->addWidget(run_label_, 1);
  bar->addWidget(stop_);
  run_bar_->hide();
  column->addWidget(run_bar_);
  // The Escape shortcut is enabled only while a run is in progress, through show_running.
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), page);
  escape_->setEnabled(false);
  // The elapsed-time label is refreshed every 100 ms while a run goes on.
  ticker_.setInterval(100);
  connect(&ticker_, &QTimer::timeout, this, [this] { show_elapsed(); });
  connect(stop_, &QPushButton::clicked, this, [this] { stop(); });
  connect(escape_, &QShortcut::activated, this, [this] { stop(); });

  // log_line finds this box by its name, so the name must stay the same.
  auto* result = app::make_multiline(page, "编辑框_计算");
  result->setReadOnly(false);
  result->setMaximumHeight(130);
  column->addWidget(result);

  // Only these buttons are disabled during a run. The browser run, searching, copying and the
  // call-code generator stay usable.
  run_buttons_ = {load, run_system_b, run_v8_b, format_b, compress_b, pack_b, unpack_b, jsfuck_b, deobfuscate_b, false_b};
  connect(load, &QPushButton::clicked, this, [this] { start_run("加载代码", [](Workbench& wb) { load_and_choose_first(wb); }); });
  // activated fires only on the user's choice, so the programmatic changes made by show_functions
  // do not run select_function again.
  connect(functions_, &QComboBox::activated, this, [this](int index) {
    act([index](Workbench& wb) { select_function(wb, index); });
  });
  connect(run_system_b, &QPushButton::clicked, this, [this] { start_run("系统运行", [](Workbench& wb) { run_system(wb); }); });
  connect(run_v8_b, &QPushButton::clicked, this, [this] { start_run("V8运行", [](Workbench& wb) { run_v8(wb); }); });
  connect(run_browser_b, &QPushButton::clicked, this, [this] { act([](Workbench& wb) { run_browser(wb); }); });
  connect(format_b, &QPushButton::clicked, this, [this] { start_run("格式化", format_script); });
  connect(compress_b, &QPushButton::clicked, this, [this] { start_run("压缩", compress_script); });
  connect(pack_b, &QPushButton::clicked, this, [this] { start_run("eval加密", eval_pack); });
  connect(unpack_b, &QPushButton::clicked, this, [this] { start_run("eval解密", eval_unpack); });
  connect(jsfuck_b, &QPushButton::clicked, this, [this] { start_run("Jsfuck", [](Workbench& wb) { jsfuck_decode(wb); }); });
  connect(false_b, &QPushButton::clicked, this, [this] { start_run("处理假", handle_false); });
  connect(deobfuscate_b, &QPushButton::clicked, this, [this] { start_run("解混淆", [](Workbench& wb) { deobfuscate(wb); }); });

  defaults_->before_popup = [this] { return begin_list_fetch(); };
  connect(defaults_, &QComboBox::activated, this, [this](int index) { insert_default_script(index); });
  // Searching uses a temporary QsciBuffer over the current editor and is not refused while a run
  // is in progress.
  connect(find_b, &QPushButton::clicked, this, [this] {
    QsciScintilla* ed = current_editor();
    if (!ed) return;
    QsciBuffer buffer(ed);
    find_next(buffer, codec::from_qstring(find_text_->text()), whole_word_->isChecked(), search_pos_);
  });
  connect(clear_b, &QPushButton::clicked, this, [this] {
    if (QsciScintilla* ed = editable_editor()) ed->clear();
  });
  connect(copy_b, &QPushButton::clicked, this, [this] { copy_script(); });
  connect(export_b, &QPushButton::clicked, this, [this] { export_script(); });
  connect(import_b, &QPushButton::clicked, this, [this] { import_script(); });
  connect(gen_b, &QPushButton::clicked, this, [this] { generate_call_code(); });
}

void ScriptPanel::start_run(const char* what, std::function<void(Workbench&)> action) {
  // Only one run at a time: a second click while run_ is set does nothing.
  if (run_) return;
  QsciScintilla* ed = current_editor();
  if (!ed) return;
  auto run = std::make_shared<Run>();
  run->what = QString::fromUtf8(what);
  run->editor = ed;
  run->editor_was_read_only = ed->isReadOnly();
  // The run works on a copy of the editor text, so the script thread never touches the widget. Its
  // edits are recorded and replayed in finish_run.
  run->buffer = RecordingBuffer(codec::from_qstring(ed->text()));
  read_page(run->wb);
  run->wb.editor = &run->buffer;
  // A snapshot of the page as the run starts. finish_run compares against it to write back only
  // what the run changed.
  run->start = run->wb;
  // Lines reach the result box while the run goes on, in the order it writes them; they are
  // posted before the run's end, so they are all there when its result lands.
  run->wb.hooks.log = [this](const Text& t) {
    QMetaObject::invokeMethod(this, [this, t] { log(t); }, Qt::QueuedConnection);
  };
  // The question about an object result waits for the run's end, on the window thread.
  run->wb.hooks.ask_view_object = [] { return true; };
  Run* r = run.get();
  run->wb.hooks.view_object = [r](const TypedValue& v) { r->to_view = v; };
  // The work lambda holds only a raw pointer to the Run. The completion lambda holds the
  // shared_ptr, and run_ holds it too once the post succeeds.
  const bool posted = ctx_.services.script().post(
      [r, action = std::move(action)](ScriptEngine& engine, const StopSignal& stop) {
        r->wb.engine = &engine;
        r->wb.stop = &stop;
        action(r->wb);
      },
      this, [this, run] { finish_run(run); });
  if (!posted) {
    log(g("提示：另一段脚本正在运行，请等待运行结束或点击停止"));
    return;
  }
  // run_ is set only after a successful post, so a refused post leaves the page idle.
  run_ = run;
  run->clock.start();
  // Keeps the user from typing into text that the replay will overwrite when the run ends.
  ed->setReadOnly(true);
  show_running(true);
  emit run_started();
}

void ScriptPanel::finish_run(const std::shared_ptr<Run>& run) {
  // run_ is cleared first, so show_running and editable_editor already see the page as idle.
  run_.reset();
  show_running(false);
  // The guarded pointer is null if the editor has been destroyed; the recorded edits are then
  // dropped.
  if (run->editor) {
    run->editor->setReadOnly(run->editor_was_read_only);
    QsciBuffer target(run->editor);
    run->buffer.replay(target);
  }
  // Only what the run changed is written back: the user may have chosen another function meanwhile.
  const Workbench& wb = run->wb;
  // Compared with the run's start, not with the page. A function the user chose meanwhile stays
  // selected unless the run itself changed the selection.
  if (!same_functions(wb.functions, run->start.functions) || wb.current_function != run->start.current_function)
    show_functions(wb);
  if (wb.signature != run->start.signature) signature_->setText(codec::to_qstring(wb.signature));
  if (wb.call != run->start.call) call_->setText(codec::to_qstring(wb.call));
  // A stopped run only logs its caption and elapsed time; an object result is not offered.
  if (run->stop_requested) {
    log(g("状态：已停止运行（") + codec::from_qstring(run->what) + g("，用时 ") +
        codec::from_qstring(seconds(run->clock.elapsed())) + g(" 秒）"));
  } else if (run->to_view && ask_view_object()) {
    view_object(*run->to_view);
  }
  emit run_finished(run->stop_requested);
}

void ScriptPanel::stop() {
  // Stopping twice does nothing. The first call disables the stop button and freezes the label,
  // because show_elapsed skips runs that have been asked to stop.
  if (!run_ || run_->stop_requested) return;
  run_->stop_requested = true;
  stop_->setEnabled(false);
  run_label_->setText(QStringLiteral("正在停止：") + run_->what);
  ctx_.services.script().stop();
}

void ScriptPanel::show_running(bool on) {
  // Enables the run buttons and disables the stop controls when on is false, and the reverse when
  // it is true.
  for (QPushButton* b : run_buttons_) b->setEnabled(!on);
  stop_->setEnabled(on);
  escape_->setEnabled(on);
  run_bar_->setVisible(on);
  if (on) {
    show_elapsed();
    ticker_.start();
  } else {
    ticker_.stop();
  }
}

void ScriptPanel::show_elapsed() {
  if (!run_ || run_->stop_requested) return;
  // The limit is shown with up to six significant digits and no trailing zeros: 30000 ms shows as
  // "30" and 2500 ms as "2.5".
  run_label_->setText(QStringLiteral("正在运行：%1　已用 %2 秒（限时 %3 秒）")
                          .arg(run_->what, seconds(run_->clock.elapsed()),
                               QString::number(run_->wb.options.time_limit_ms / 1000.0, 'g', 6)));
}

bool ScriptPanel::ask_view_object() {
  const QString title = QStringLiteral("墨衡编程网(") + codec::to_qstring(app::maker_setting("Site")) + QStringLiteral(")");
  // Only a Yes answer returns true; any other answer skips the viewer.
  return ctx_.ui.message_box(QStringLiteral("计算结果返回值为对象，是否查看对象属性和方法（JS数组也是对象）"), title,
                             app::MessageIcon::Question, app::MessageButtons::YesNo) == app::MessageAnswer::Yes;
}

void ScriptPanel::view_object(const TypedValue& value) {
  // The dialog lives on the stack and exec blocks until it is closed. The tree and the buttons are
  // owned by the dialog.
  QDialog dialog(ctx_.window);
  dialog.setObjectName(QStringLiteral("对象查看器"));
  dialog.setWindowTitle(QStringLiteral("对象属性和方法"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* tree = app::make_control<QTreeWidget>(&dialog, "树型框_对象");
  fill_object_tree(tree, value);
  layout->addWidget(tree);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(560, 480);
  dialog.exec();
}

void ScriptPanel::copy_script() {
  QsciScintilla* ed = current_editor();
  if (!ed) return;
  const Text text = codec::from_qstring(ed->text());
  const app::SnippetMessages& row = app::kScriptConstant;
  // There are three outcomes. If the clipboard refuses, the failure message is shown. If the text
  // is at most kMaxPastableScript, the success message is shown. A longer text stays on the
  // clipboard, a hint is logged, and the export dialog opens.
  if (!ctx_.ui.set_clipboard_text(codec::to_qstring(text))) {
    ctx_.ui.message_box(QString::fromUtf8(row.failure_message), QString::fromUtf8(row.failure_title));
  } else if (text.size() <= kMaxPastableScript) {
    ctx_.ui.message_box(QString::fromUtf8(row.success_message), QString::fromUtf8(row.success_title));
  } else {
    log(g("提示：由于Js段长度大于3万，易语言无法直接粘贴，请导入Js文件后，导入到易语言！"));
    export_script();
  }
}

void ScriptPanel::export_script() {
  QsciScintilla* ed = current_editor();
  if (!ed) return;
  const Text chosen = ctx_.services.dialogs().save_file(
      g("导出Js文件"), Text(), g("Js文件(*.js)|*.js|墨衡js(*.mhjs)|*.mhjs|Txt文档(*.txt)|*.txt|网页文档(.html)|*.html"),
      codec::gbk(app::special_folder_path(3)), "*.js");
  // An empty name means the dialog was cancelled.
  if (chosen.empty()) return;
  // A name typed without extension is a Js file, as the first filter says; only a name that ends
  // in .mhjs is written scrambled, so import reads back exactly what was written.
  const Text path = codec::gbk(with_script_extension(codec::utf8(chosen)));
  // The file name goes to the file system as UTF-8, and the editor text is written as GBK.
  if (write_script_file(codec::utf8(path), codec::from_qstring(ed->text())))
    log(g("状态：[") + path + g("]导出成功"));
  else
    log(g("状态：[") + path + g("]导出失败，请检查是否具有读写权限！"));
}

void ScriptPanel::import_script() {
  // Refuses before the dialog opens when the current tab is being run.
  if (!editable_editor()) return;
  const Text path = ctx_.services.dialogs().open_file(
      g("导入Js文件"), Text(),
      g("Js文件(*.js)|*.js|墨衡js(*.mhjs)|*.mhjs|Txt文档(*.txt)|*.txt|网页文档(.html)|*.html"),
      codec::gbk(app::special_folder_path(3)));
  if (path.empty()) return;
  // The dialog is modal: the tab may be another one now, or busy with a run.
  QsciScintilla* ed = editable_editor();
  if (!ed) return;
  bool ok = false;
  std::string why;
  const Text script = read_script_file(codec::utf8(path), &ok, &why);
  if (!ok) {
    log(g("状态：[") + path + g("]导入失败：") + codec::gbk(why));
    return;
  }
  ed->setText(codec::to_qstring(script));
  log(g("状态：[") + path + g("]导入成功"));
}

void ScriptPanel::show_fetching(bool on, const QString& what) {
  fetching_ = on;
  defaults_->setEnabled(!on);
  defaults_->setToolTip(on ? what : QStringLiteral("默认Js脚本"));
  defaults_->setPlaceholderText(on ? what : QString());
}

// Runs one fetch on a thread of its own; `done` gets its result on the window thread. Closing the
// page cancels it and waits for the thread, which curl notices within its next progress tick.
void ScriptPanel::start_fetch(Text url, std::function<void(const Fetched&)> done) {
  // Assigning to a std::thread that is still joinable would terminate the program, so the previous
  // thread is joined first.
  if (fetch_thread_.joinable()) fetch_thread_.join();
  fetch_cancel_ = std::make_shared<std::atomic<bool>>(false);
  auto cancel = fetch_cancel_;
  fetch_thread_ = std::thread([this, url = std::move(url), cancel, done = std::move(done)] {
    Fetched result = fetch_text(url, cancel.get());
    // A cancelled fetch posts nothing, so a panel being destroyed never gets a callback.
    if (*cancel) return;
    QMetaObject::invokeMethod(
        this,
        [this, done, result = std::move(result)] {
          // The thread has already posted its last action, so this join on the window thread waits
          // at most for the thread to return.
          if (fetch_thread_.joinable()) fetch_thread_.join();
          done(result);
        },
        Qt::QueuedConnection);
  });
}

// Returns true when the list is filled at once (no index address), so the popup opens now. Returns
// false while a fetch is pending or after one has been started.
bool ScriptPanel::begin_list_fetch() {
  if (fetching_) return false;
  const Text index_url = app::maker_setting("ScriptIndex");
  auto fill = [this](const Text& index, const Text& failure) {
    std::vector<Text>& items = ctx_.services.default_scripts();
    // An empty index falls back to the built-in names. This covers a missing address and a failed
    // fetch, whose body is cleared; an empty successful body falls back too, but logs nothing.
    carried_list_ = index.empty();
    items = carried_list_ ? carried_library_names() : parse_script_index(index);
    const QSignalBlocker block(defaults_);
    defaults_->clear();
    for (const Text& item : items) defaults_->addItem(codec::to_qstring(item));
    if (!failure.empty()) log(g("提示：默认脚本列表获取失败（") + failure + g("），已列出内置脚本库"));
  };
  if (index_url.empty()) {
    fill(Text(), Text());
    return true;
  }
  {
    const QSignalBlocker block(defaults_);
    // The old items are removed before the fetch, so none can be picked while the new list is on
    // its way.
    defaults_->clear();
  }
  show_fetching(true, QStringLiteral("正在获取默认脚本列表……"));
  start_fetch(index_url, [this, fill](const Fetched& f) {
    show_fetching(false, {});
    fill(f.body, f.failure);
    // The user asked for the list: it opens now that its items are there.
    if (defaults_->isVisible()) defaults_->show_fetched_popup();
  });
  return false;
}

void ScriptPanel::insert_default_script(int index) {
  const std::vector<Text>& items = ctx_.services.default_scripts();
  // Picks made during a fetch, and indices outside the stored list, are ignored.
  if (fetching_ || index < 0 || index >= static_cast<int>(items.size())) return;
  QsciScintilla* ed = editable_editor();
  if (!ed) return;
  // A copy, because a later fill replaces the shared list.
  const Text item = items[static_cast<size_t>(index)];
  if (carried_list_) {
    const Text body = carried_library_text(item);
    if (!body.empty()) QsciBuffer(ed).insert_at_caret(body);
    return;
  }
  // Guarded, so a reply that arrives after the editor is gone is dropped.
  QPointer<QsciScintilla> target(ed);
  show_fetching(true, QStringLiteral("正在获取脚本 ") + codec::to_qstring(item) + QStringLiteral("……"));
  // The script's address is the folder setting with the item's name appended.
  start_fetch(app::maker_setting("ScriptFolder") + item, [this, target, item](const Fetched& f) {
    show_fetching(false, {});
    if (!f.failure.empty()) {
      log(g("提示：获取默认脚本[") + item + g("]失败：") + f.failure);
    } else if (!target) {
      return;
    } else if (run_ && run_->editor == target) {
      log(g("提示：默认脚本[") + item + g("]未插入：该标签的代码正在运行"));
    } else if (!f.body.empty()) {
      QsciBuffer(target).insert_at_caret(f.body);
    }
  });
}

void ScriptPanel::generate_call_code() {
  const int form = forms_->currentIndex();
  if (form < 0) return;
  const Text code = build_call_code(form, codec::from_qstring(signature_->text()), app::module_download_address());
  // The C# forms and the others use different snippet messages.
  app::copy_snippet(ctx_.ui, code, is_csharp_form(form) ? app::kScriptCallCSharp : app::kScriptCallEasy);
}

QString kind_label(ValueKind kind) {
  switch (kind) {
    // Empty is shown as "undefined", as a script would print it.
    case ValueKind::Empty: return QStringLiteral("undefined");
    case ValueKind::Null: return QStringLiteral("null");
    case ValueKind::Number: return QStringLiteral("数值");
    case ValueKind::String: return QStringLiteral("文本");
    case ValueKind::Boolean: return QStringLiteral("逻辑");
    case ValueKind::Date: return QStringLiteral("日期");
    case ValueKind::Error: return QStringLiteral("错误");
    case ValueKind::Array: return QStringLiteral("数组");
    case ValueKind::Object: return QStringLiteral("对象");
    case ValueKind::Function: return QStringLiteral("函数");
  }
  return {};
}

// The value column of an object or array: how much it holds, since its members are the rows below.
QString container_text(const Member& m) {
  if (m.cycle) return QStringLiteral("[循环引用]");
  if (m.kind == ValueKind::Array) {
    // An array's size is its "length" member's text, e.g. "[5 项]". An array without that member
    // shows "[…]".
    for (const Member& e : m.members)
      if (e.name == "length") return QStringLiteral("[%1 项]").arg(codec::to_qstring(e.text));
    return QStringLiteral("[…]");
  }
  // An object that was cut with no members listed shows "{…}"; otherwise its listed count, e.g. 3
  // gives "{3 个成员}".
  return m.cut && m.members.empty() ? QStringLiteral("{…}") : QStringLiteral("{%1 个成员}").arg(m.members.size());
}

void add_member(QTreeWidgetItem* parent, const Member& m) {
  const bool container = m.kind == ValueKind::Object || m.kind == ValueKind::Array;
  // Functions get "()" after their name.
  const QString name = codec::to_qstring(m.name) + (m.kind == ValueKind::Function ? QStringLiteral("()") : QString());
  auto* item = new QTreeWidgetItem(parent, {name, container ? container_text(m) : codec::to_qstring(m.text), kind_label(m.kind)});
  // The tooltip holds the whole value text for values too wide for the column.
  item->setToolTip(1, item->text(1));
  for (const Member& child : m.members) add_member(item, child);
  // A cut container gets a marker row. A cycle gets none, because its value text already says so.
  if (container && m.cut && !m.cycle)
    new QTreeWidgetItem(item, {QStringLiteral("…"), QStringLiteral("（层级或数量已达上限，未列出）"), QString()});
}

}  // namespace

ScriptRuns* script_runs(QWidget* page) {
  // A null page gives null. The search looks only at direct children with the name set in the
  // panel's constructor.
  return page ? page->findChild<ScriptRuns*>(QStringLiteral("脚本运行"), Qt::FindDirectChildrenOnly) : nullptr;
}

void fill_object_tree(QTreeWidget* tree, const TypedValue& value) {
  tree->clear();
  tree->setColumnCount(3);
  tree->setHeaderLabels({QStringLiteral("成员"), QStringLiteral("值"), QStringLiteral("类型")});
  auto* root = new QTreeWidgetItem(tree, {value.kind == ValueKind::Array ? QStringLiteral("数组") : QStringLiteral("对象")});
  auto* properties = new QTreeWidgetItem(root, {QStringLiteral("属性")});
  auto* methods = new QTreeWidgetItem(root, {QStringLiteral("方法")});
  // Only the top level is split into properties and methods by kind. Nested members keep their
  // order under their parent.
  for (const Member& m : value.members) add_member(m.kind == ValueKind::Function ? methods : properties, m);
  if (value.cut) new QTreeWidgetItem(root, {QStringLiteral("…"), QStringLiteral("（成员数量已达上限，未全部列出）")});
  // The first level is open; nested objects and arrays open when the user asks.
  tree->expandItem(root);
  tree->expandItem(properties);
  tree->expandItem(methods);
  // The first column is sized to fit the member names.
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

void build_script_page(QWidget* page, app::PanelContext ctx) {
  // The panel is built with the page as its argument and is not deleted here; script_runs finds it
  // again among the page's children.
  auto* panel = new ScriptPanel(page, ctx);
  panel->build(page);
}

}  // namespace script
