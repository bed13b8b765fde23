#include "pages/http/request_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalBlocker>
#include <QUrl>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <list>
#include <memory>
#include <thread>

#include "codec/qt_text.h"
#include "codec/text_ops.h"
#include "widgets/large_text_box.h"
#include "foundation/settings.h"
#include "foundation/snippet.h"
#include "foundation/ui_host.h"
#include "http/capture_analyzer.h"
#include "http/capture_formats.h"
#include "http/code_targets.h"
#include "http/request_codegen.h"
#include "http/test_run.h"
#include "services/services.h"

namespace http {

using codec::leading_number;

namespace {

const char kHelpText[] =
    "1、当用户在提交网址、提交数据中，输入以下关键字会被自动替换\r\n\r\n{time10}  10位现行时间戳\r\n{time13}  "
    "13位现行时间戳\r\n{zijieji} 此处是字节集提交\r\n\r\n2、此工具支持8种访问方式\r\n3、字节集提交，需要选择提交的字节集文件"
    "\r\n4、支持Notepad、Notepad++查看\r\n5、分析数据：首先在chorme、Fiddler复制抓包数据，点击按钮自动分析\r\n6、支持Gzip访问方式";

Text line_gbk(const QLineEdit* e) { return codec::from_qstring(e->text()); }
Text box_gbk(const QPlainTextEdit* e) { return codec::from_multiline(e->toPlainText()); }
void set_line(QLineEdit* e, const Text& text) {
  e->setText(codec::to_qstring(text));
  e->setCursorPosition(0);  // long texts show their beginning
}
void set_box(QPlainTextEdit* e, const Text& text) { e->setPlainText(codec::to_multiline(text)); }

// Shows picture bytes in the preview box; bytes that are no picture show nothing.
void show_picture(QLabel* box, const Bytes& bytes) {
  QPixmap pixmap;
  if (!bytes.empty() && pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()))) {
    box->setPixmap(pixmap.scaled(box->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    box->setProperty("picture_size", pixmap.size());
  } else {
    box->setPixmap(QPixmap());
    box->setProperty("picture_size", QSize());
  }
}

QLabel* label(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// The controls of the page, kept as they are created: handlers use these pointers, never a search
// by name, so a renamed control cannot silently stop a handler. The names stay for tests and styles.
struct Controls {
  QLineEdit *url, *referer, *proxy, *cookie, *user_agent, *upload, *content_type, *accept, *timeout;
  QCheckBox *no_redirect, *picture, *fake_ip, *fake_ip2, *insecure, *utf8, *usc2, *base64;
  QCheckBox *http2, *form_utf8;
  QComboBox *engine, *method;
  QComboBox *target;       // the language 生成代码 writes
  QComboBox *har_entries;  // the requests of the last HAR read, shown only when it has several
  QPushButton *test, *generate, *clear, *analyze;
  app::LargeTextBox* result;  // answers of any size
  QPlainTextEdit *post_data, *custom_headers, *returned_headers, *returned_cookie, *code, *help;
  QLabel *preview, *state;
  QLabel* result_notice;  // says when the result box shows only the beginning of a big answer
  QPushButton *send_regex, *send_string, *send_json;
};

// The limits every run of the page works under, read from the settings at the moment of the click.
TransferLimits limits_from_settings() {
  return transfer_limits_from_settings(app::config_read("Http", "DeadlineMs"), app::config_read("Http", "MaxBodyBytes"));
}

RequestPage read_page(const Controls& c) {
  RequestPage p;
  p.url = line_gbk(c.url);
  p.referer = line_gbk(c.referer);
  p.proxy_text = line_gbk(c.proxy);
  p.cookie = line_gbk(c.cookie);
  p.user_agent = line_gbk(c.user_agent);
  p.upload_path = line_gbk(c.upload);
  p.content_type = line_gbk(c.content_type);
  p.accept = line_gbk(c.accept);
  p.timeout = line_gbk(c.timeout);
  p.no_redirect = c.no_redirect->isChecked();
  p.picture = c.picture->isChecked();
  p.fake_ip = c.fake_ip->isChecked();
  p.fake_ip2 = c.fake_ip2->isChecked();
  p.insecure = c.insecure->isChecked();
  p.http2 = c.http2->isChecked();
  p.form_utf8 = c.form_utf8->isChecked();
  p.engine = c.engine->currentIndex();
  p.method = c.method->currentIndex();
  p.post_data = box_gbk(c.post_data);
  p.custom_headers = box_gbk(c.custom_headers);
  p.utf8 = c.utf8->isChecked();
  p.usc2 = c.usc2->isChecked();
  p.base64 = c.base64->isChecked();
  p.limits = limits_from_settings();
  return p;
}

// The status line after a run: done, or why not, and a damaged body said as such.
QString outcome_text(int number, double seconds, const RunOutcome& outcome, const TransferLimits& limits) {
  QString text;
  if (outcome.report.failure) {
    text = QStringLiteral("第 %1 次请求失败：%2，耗时 %3 秒")
               .arg(number)
               .arg(codec::to_qstring(failure_message(outcome.report.failure, limits)))
               .arg(seconds, 0, 'f', 2);
  } else {
    text = QStringLiteral("第 %1 次请求完成，耗时 %2 秒").arg(number).arg(seconds, 0, 'f', 2);
  }
  if (outcome.status != 0) text += QStringLiteral("，状态 %1").arg(outcome.status);
  if (!outcome.report.failure) text += QStringLiteral("，字符集 ") + codec::to_qstring(charset_description(outcome.charset));
  if (outcome.report.damage != BodyDamage::none) {
    text += QStringLiteral("；") + codec::to_qstring(damage_message(outcome.report.damage));
  }
  return text;
}

// Says, under the result box, when it shows only the beginning of a big answer and what still
// uses the whole of it.
void show_result_notice(const Controls& c) {
  if (!c.result->previewing()) {
    c.result_notice->setVisible(false);
    return;
  }
  const double size = static_cast<double>(c.result->whole_size());
  const QString amount = size >= 1024.0 * 1024.0 ? QStringLiteral("%1 MB").arg(size / (1024.0 * 1024.0), 0, 'f', 1)
                                                : QStringLiteral("%1 KB").arg(size / 1024.0, 0, 'f', 1);
  c.result_notice->setText(QStringLiteral("结果共 %1，框中只显示开头且只读；全选后复制、右键“复制完整文本”、"
                                          "解码和发送到其他页面都使用完整结果。")
                               .arg(amount));
  c.result_notice->setVisible(true);
}

// Runs requests on worker threads, one per click, each with its own record, and brings their
// results back to the page. A run's results are shown unless a later run has already shown its own.
class RunController : public QObject {
 public:
  RunController(QWidget* page, const Controls& controls, app::PanelContext ctx)
      : QObject(page), c_(controls), ctx_(ctx) {
    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, [this] { show_state(); });
  }

  ~RunController() override {
    // Closing the window ends what is still running: curl notices the flag within its next tick.
    for (auto& run : runs_) {
      run->cancel = true;
      if (run->loop) run->loop->quit();  // a click handler still waiting returns at once
    }
    for (auto& run : runs_)
      if (run->thread.joinable()) run->thread.join();
  }

  void start(const RequestPage& page) {
    auto run = std::make_shared<Run>();
    run->number = ++started_;
    run->limits = page.limits;
    run->clock.start();
    runs_.push_back(run);
    QPointer<RunController> self(this);
    app::GzipService* gzip = &ctx_.services.gzip();
    http::RequestSpec* shared = &ctx_.services.request();
    run->thread = std::thread([run, page, gzip, shared, self] {
      RequestSpec record;
      {
        std::lock_guard<std::mutex> lock(request_spec_mutex());
        record = *shared;
      }
      // The outcome takes the body's text; the record keeps no copy of a big answer.
      RunOutcome outcome = run_request(page, record, gzip, &run->cancel, true);
      if (outcome.text_is_body) {
        // Made here rather than on the window thread, where copying a big body would hold it up.
        outcome.result_text = Text(outcome.text());
        Bytes().swap(outcome.body);
        outcome.text_is_body = false;
      }
      {
        std::lock_guard<std::mutex> lock(request_spec_mutex());
        *shared = std::move(record);
      }
      if (run->cancel) return;
      QMetaObject::invokeMethod(
          self.data(),
          [self, run, outcome = std::move(outcome)]() mutable {
            if (self) self->finished(run, outcome);
          },
          Qt::QueuedConnection);
    });
    ticker_.start();
    show_state();

    // Wait for this run, at most the page's time-out, while the window keeps working.
    const long long timeout = leading_number(page.timeout);
    QEventLoop loop;
    run->loop = &loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (timeout > 0) limit.start(static_cast<int>(std::min<long long>(timeout, 24LL * 3600 * 1000)));
    QPointer<RunController> alive(this);
    if (!run->done) loop.exec();
    if (!alive) return;  // the page went away while this click waited
    run->loop = nullptr;
    if (!run->done) waited_out_ = true;
    show_state();
  }

 private:
  struct Run {
    int number = 0;
    std::thread thread;
    std::atomic<bool> cancel{false};
    TransferLimits limits;
    QElapsedTimer clock;
    QEventLoop* loop = nullptr;
    bool done = false;
  };

  void finished(const std::shared_ptr<Run>& run, RunOutcome& outcome) {
    run->done = true;
    if (run->thread.joinable()) run->thread.join();
    runs_.remove(run);
    const double seconds = run->clock.elapsed() / 1000.0;
    if (run->number > shown_) {
      shown_ = run->number;
      c_.result->show_text(std::move(outcome.result_text));
      show_result_notice(c_);
      set_box(c_.returned_cookie, outcome.returned_cookie);
      set_box(c_.returned_headers, outcome.returned_headers);
      if (outcome.show_picture) show_picture(c_.preview, outcome.picture);
      last_ = outcome_text(run->number, seconds, outcome, run->limits);
    } else {
      last_ = QStringLiteral("第 %1 次请求结束（耗时 %2 秒），已有更新的结果，未显示").arg(run->number).arg(seconds, 0, 'f', 2);
    }
    if (run->loop) run->loop->quit();
    show_state();
  }

  void show_state() {
    if (runs_.empty()) {
      ticker_.stop();
      waited_out_ = false;
      c_.state->setText(last_);
      return;
    }
    const double seconds = runs_.front()->clock.elapsed() / 1000.0;
    QString text = QStringLiteral("请求进行中：已用 %1 秒").arg(seconds, 0, 'f', 1);
    if (runs_.size() > 1) text += QStringLiteral("（共 %1 个请求未完成）").arg(runs_.size());
    if (waited_out_) text += QStringLiteral("，已超过等待时间，结果到达后会自动显示");
    c_.state->setText(text);
  }

  Controls c_;
  app::PanelContext ctx_;  // a copy: the builder's context may be a temporary
  std::list<std::shared_ptr<Run>> runs_;
  QTimer ticker_;
  int started_ = 0;
  int shown_ = 0;
  bool waited_out_ = false;
  QString last_;
};

void clear_page(const Controls& c) {
  for (QLineEdit* e : {c.url, c.referer, c.cookie, c.upload}) set_line(e, Text());
  c.result->show_text(Text());
  show_result_notice(c);
  for (QPlainTextEdit* e : {c.post_data, c.returned_cookie, c.returned_headers, c.code, c.custom_headers})
    set_box(e, Text());
  for (QCheckBox* b : {c.fake_ip, c.no_redirect, c.picture, c.fake_ip2, c.utf8, c.usc2, c.base64}) b->setChecked(false);
  show_picture(c.preview, Bytes());
  set_line(c.user_agent, kDefaultUserAgent);
  set_line(c.content_type, kDefaultContentType);
  set_line(c.accept, kDefaultAccept);
}

void apply_capture(const Controls& c, const CaptureFields& f) {
  set_line(c.url, f.url);
  c.method->setCurrentIndex(f.method);
  set_box(c.custom_headers, f.custom_headers);
  set_line(c.cookie, f.cookie);
  const std::pair<const std::optional<Text>*, QLineEdit*> optional_fields[] = {
      {&f.user_agent, c.user_agent}, {&f.referer, c.referer}, {&f.content_type, c.content_type}, {&f.accept, c.accept}};
  for (const auto& [value, edit] : optional_fields)
    if (*value) set_line(edit, **value);
  if (f.post_data) set_box(c.post_data, *f.post_data);
  if (f.no_redirect) c.no_redirect->setChecked(*f.no_redirect);
  if (f.insecure) c.insecure->setChecked(*f.insecure);
  if (f.http2) c.http2->setChecked(*f.http2);
  if (f.proxy_text) set_line(c.proxy, *f.proxy_text);
  if (f.upload_path) set_line(c.upload, *f.upload_path);
}

// The clipboard's capture text; a copied .har file (a path or a file: address) is read from disk.
Text capture_text(const QString& clipboard) {
  QString path = clipboard.trimmed();
  if (path.startsWith(QStringLiteral("file://"))) path = QUrl(path).toLocalFile();
  if (!path.contains(QLatin1Char('\n')) && path.endsWith(QStringLiteral(".har"), Qt::CaseInsensitive)) {
    QFile file(path);
    // HAR files are UTF-8 JSON; a large one is still read whole, as the analyzer needs it all.
    if (file.open(QIODevice::ReadOnly)) return codec::from_qstring(QString::fromUtf8(file.readAll()));
  }
  return codec::from_qstring(clipboard);
}

// Reads the capture into the page and says in the status line what was read and what was left out.
void analyze_into_page(const Controls& c, const Text& text, size_t entry) {
  const CaptureReading reading = read_capture(text, entry);
  if (reading.format != CaptureFormat::unknown) apply_capture(c, reading.fields);
  c.state->setText(codec::to_qstring(capture_status(reading)));
  const QSignalBlocker quiet(c.har_entries);
  c.har_entries->clear();
  for (const Text& e : reading.entries) c.har_entries->addItem(codec::to_qstring(e));
  c.har_entries->setCurrentIndex(static_cast<int>(reading.entry));
  c.har_entries->setVisible(reading.format == CaptureFormat::har && reading.entries.size() > 1);
}

// A control the page makes: its form name, its caption (or its tab's), and where its pointer is kept.
template <class T>
struct Made {
  const char* name;
  const char* caption;
  T** target;
};

// The basic-settings group: labelled edit boxes on a grid, then the option and button rows.
QGroupBox* build_basic_group(QWidget* page, Controls& c) {
  auto* basic = app::make_control<QGroupBox>(page, "分组框1", QStringLiteral("基本配置"));
  auto* grid = new QGridLayout(basic);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(3);
  const struct {
    const char* caption;
    const char* name;
    int row, column, span;
    QLineEdit** target;
  } fields[] = {
      {"请求地址：", "编辑框_请求地址", 0, 0, 5, &c.url},    {"来源地址：", "编辑框_来源地址", 1, 0, 2, &c.referer},
      {"代理信息：", "编辑框_代理信息", 1, 3, 2, &c.proxy},  {"Cookie：", "编辑框_Cookie", 2, 0, 5, &c.cookie},
      {"浏览器头：", "编辑框_浏览器头", 3, 0, 5, &c.user_agent}, {"上传路径：", "编辑框_上传路径", 4, 0, 2, &c.upload},
      {"内容类型：", "编辑框_内容类型", 4, 3, 2, &c.content_type}, {"Aceept：", "编辑框_Aceept", 5, 0, 5, &c.accept},
  };
  for (const auto& f : fields) {
    grid->addWidget(label(basic, f.caption), f.row, f.column);
    *f.target = app::make_line(basic, f.name);
    grid->addWidget(*f.target, f.row, f.column + 1, 1, f.span);
  }

  auto* options = new QHBoxLayout;
  options->addWidget(label(basic, "超时时间："));
  c.timeout = app::make_line(basic, "编辑框_超时时间");
  c.timeout->setMaximumWidth(70);
  options->addWidget(c.timeout);
  options->addWidget(label(basic, "请求命令："));
  c.engine = app::make_control<QComboBox>(basic, "组合框_请求命令");
  c.engine->addItems({QStringLiteral("网页_访问"), QStringLiteral("网页_访问_对象")});
  options->addWidget(c.engine);
  options->addWidget(label(basic, "请求方式："));
  c.method = app::make_control<QComboBox>(basic, "组合框_请求方式");
  c.method->addItems({"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE", "CONNECT"});
  options->addWidget(c.method);
  c.http2 = app::make_control<QCheckBox>(basic, "选择框_HTTP2", QStringLiteral("HTTP/2"));
  c.http2->setToolTip(QStringLiteral("经 HTTP/2 发送：https 由 ALPN 协商，http 直接以 HTTP/2 连接；不勾选为 HTTP/1.1"));
  c.form_utf8 = app::make_control<QCheckBox>(basic, "选择框_UTF8提交", QStringLiteral("UTF-8提交"));
  c.form_utf8->setToolTip(QStringLiteral("提交数据与网址中的文字按 UTF-8 发送（不勾选为 GBK）；测试与生成的代码都照此发送"));
  options->addStretch();
  options->addWidget(label(basic, "代码语言："));
  c.target = app::make_control<QComboBox>(basic, "组合框_代码语言");
  for (const CodeTargetInfo& t : code_targets()) c.target->addItem(QString::fromUtf8(t.caption));
  c.target->setToolTip(QStringLiteral("“生成代码”写出的语言：易语言，或同一请求的 curl / Python / C# / fetch / Go 代码"));
  options->addWidget(c.target);
  grid->addLayout(options, 6, 0, 1, 6);

  auto* ticks = new QHBoxLayout;
  const Made<QCheckBox> boxes[] = {{"选择框_重定向", "重定向", &c.no_redirect}, {"选择框_图片", "图片", &c.picture},
               {"选择框_伪装IP", "伪装IP", &c.fake_ip},     {"选择框_伪装IP2", "伪装IP2", &c.fake_ip2},
               {"忽略证书错误", "忽略证书错误", &c.insecure}};
  for (const auto& b : boxes) {
    *b.target = app::make_control<QCheckBox>(basic, b.name, QString::fromUtf8(b.caption));
    // A gap before each box, so that it reads as belonging to its own caption, not to the one before.
    if (b.target != boxes[0].target) ticks->addSpacing(10);
    ticks->addWidget(*b.target);
  }
  c.no_redirect->setToolTip(QStringLiteral("勾选后不跟随重定向"));
  c.insecure->setToolTip(QStringLiteral("不校验 HTTPS 证书（例如经抓包代理时）；平时请保持不勾选"));
  ticks->addStretch();
  const Made<QPushButton> buttons[] = {{"按钮_测试", "测试", &c.test},
                 {"按钮_生成代码", "生成代码", &c.generate},
                 {"按钮_清空", "清空", &c.clear},
                 {"按钮_分析", "一键分析分析Fiddler数据", &c.analyze}};
  for (const auto& b : buttons) {
    *b.target = app::make_control<QPushButton>(basic, b.name, QString::fromUtf8(b.caption));
    ticks->addWidget(*b.target);
  }
  grid->addLayout(ticks, 7, 0, 1, 6);
  // The two sending options sit below the other check boxes: the option row above has no room left.
  auto* status = new QHBoxLayout;
  status->addWidget(c.http2);
  status->addSpacing(10);
  status->addWidget(c.form_utf8);
  status->addSpacing(10);
  c.har_entries = app::make_control<QComboBox>(basic, "组合框_HAR条目");
  c.har_entries->setToolTip(QStringLiteral("HAR 中的请求：选中哪条就分析哪条"));
  c.har_entries->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c.har_entries->setMinimumContentsLength(28);
  c.har_entries->setMaximumWidth(300);
  c.har_entries->setVisible(false);
  status->addWidget(c.har_entries);
  c.state = app::make_control<QLabel>(basic, "标签_运行状态");
  c.state->setWordWrap(true);  // a long reason wraps instead of widening the window
  status->addWidget(c.state, 1);
  grid->addLayout(status, 8, 0, 1, 6);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  return basic;
}

// The first result tab: the body box with the picture preview beside it and the decoding row below.
void build_result_tab(QWidget* tab, QVBoxLayout* column, Controls& c) {
  auto* top = new QHBoxLayout;
  top->addWidget(c.result, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(label(tab, "图像预览"));
  c.preview = app::make_control<QLabel>(tab, "图片框_图像预览");
  c.preview->setFixedSize(180, 150);
  c.preview->setFrameShape(QFrame::StyledPanel);
  c.preview->setAlignment(Qt::AlignCenter);
  side->addWidget(c.preview);
  side->addStretch();
  top->addLayout(side);
  column->addLayout(top, 1);
  c.result_notice = app::make_control<QLabel>(tab, "标签_结果提示");
  c.result_notice->setWordWrap(true);
  c.result_notice->setVisible(false);
  column->addWidget(c.result_notice);
  auto* row = new QHBoxLayout;
  c.utf8 = app::make_control<QCheckBox>(tab, "选择框_UTF8解码", QStringLiteral("UTF8解码"));
  c.usc2 = app::make_control<QCheckBox>(tab, "选择框_USC2解码", QStringLiteral("USC2解码"));
  c.base64 = app::make_control<QCheckBox>(tab, "选择框_Base64解码", QStringLiteral("Base64解码（针对图像）"));
  for (QCheckBox* b : {c.utf8, c.usc2, c.base64}) row->addWidget(b);
  row->addStretch();
  c.send_regex = app::make_control<QPushButton>(tab, "按钮_发送到正则", QStringLiteral("发送到正则"));
  c.send_string = app::make_control<QPushButton>(tab, "按钮_发送到字符串", QStringLiteral("发送到字符串"));
  c.send_json = app::make_control<QPushButton>(tab, "按钮_发送到Json", QStringLiteral("发送到Json"));
  for (QPushButton* b : {c.send_regex, c.send_string, c.send_json}) row->addWidget(b);
  column->addLayout(row);
}

QTabWidget* build_result_tabs(QWidget* page, Controls& c) {
  auto* views = app::make_control<QTabWidget>(page, "高级选择夹1");
  // The result box (no target here) takes answers of any size; the others are plain boxes.
  const Made<QPlainTextEdit> tabs[] = {
      {"编辑框_请求结果", "请求结果", nullptr},           {"编辑框_POST参数", "POST参数", &c.post_data},
      {"编辑框_自定义协议头", "自定义协议头", &c.custom_headers}, {"编辑框_返回协议头", "返回协议头", &c.returned_headers},
      {"编辑框_返回Cookie", "返回Cookie", &c.returned_cookie}, {"编辑框_代码", "生成代码", &c.code},
      {"编辑框_返回Cookie1", "POST格式说明", &c.help}};
  for (const auto& t : tabs) {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(4, 4, 4, 4);
    if (t.target) {
      *t.target = app::make_multiline(tab, t.name);
      column->addWidget(*t.target);
    } else {
      c.result = app::make_large_text_box(tab, t.name);
      build_result_tab(tab, column, c);
    }
    views->addTab(tab, QString::fromUtf8(t.caption));
  }
  return views;
}

}  // namespace

void build_request_page(QWidget* page, app::PanelContext ctx) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);
  Controls c{};
  column->addWidget(build_basic_group(page, c));
  column->addWidget(build_result_tabs(page, c), 1);

  clear_page(c);
  set_line(c.timeout, kDefaultTimeout);
  set_box(c.help, codec::gbk(kHelpText));

  auto* runs = new RunController(page, c, ctx);
  const app::PanelContext context = ctx;
  QObject::connect(c.test, &QPushButton::clicked, page, [c, runs, context] {
    const RequestPage fields = read_page(c);
    if (fields.url.empty()) {
      context.ui.message_box(QStringLiteral("无提交地址"), QStringLiteral("警告"), app::MessageIcon::Warning);
      return;
    }
    runs->start(fields);
  });
  QObject::connect(c.generate, &QPushButton::clicked, page, [c, context] {
    const RequestPage fields = read_page(c);
    const CodeTargetInfo& target = code_targets().at(static_cast<size_t>(std::max(0, c.target->currentIndex())));
    Text code;
    {
      std::lock_guard<std::mutex> lock(request_spec_mutex());
      code = request_code_for(fields, context.services.request(), target.target, app::module_download_address());
    }
    set_box(c.code, code);
    if (target.target == CodeTarget::easy_language) {
      app::copy_snippet(context.ui, code, app::kRequestSnippet);
    } else {
      app::copy_snippet(context.ui, code, codec::gbk("已复制 " + std::string(target.caption) + " 代码到剪辑版"),
                        codec::gbk("提示"), codec::gbk("复制失败，请自行到代码区域复制使用"), codec::gbk("提示"),
                        app::MessageIcon::Information);
    }
  });
  QObject::connect(c.clear, &QPushButton::clicked, page, [c] { clear_page(c); });
  // The capture read last, so picking another HAR entry reads that entry of the same text.
  auto last_capture = std::make_shared<Text>();
  QObject::connect(c.analyze, &QPushButton::clicked, page, [c, context, last_capture] {
    *last_capture = capture_text(context.ui.clipboard_text());
    analyze_into_page(c, *last_capture, 0);
  });
  QObject::connect(c.har_entries, QOverload<int>::of(&QComboBox::activated), page, [c, last_capture](int index) {
    if (index >= 0) analyze_into_page(c, *last_capture, static_cast<size_t>(index));
  });
  // Ticking one forged-address box clears the other; clearing one leaves the other alone.
  QObject::connect(c.fake_ip, &QCheckBox::clicked, page, [c](bool on) {
    if (on) c.fake_ip2->setChecked(false);
  });
  QObject::connect(c.fake_ip2, &QCheckBox::clicked, page, [c](bool on) {
    if (on) c.fake_ip->setChecked(false);
  });
  // Re-decoding reads the whole answer, also when the box shows only its beginning.
  const auto redecode = [c](Text (*decode)(const Text&)) {
    const unsigned generation = c.result->generation();
    c.result->with_whole([c, decode, generation](const Text& whole) -> app::LargeTextBox::Then {
      auto text = std::make_shared<Text>(decode(whole));
      return [c, text, generation] {
        // A new answer that arrived meanwhile is not replaced by the old one re-decoded.
        if (c.result->generation() != generation) return;
        c.result->show_text(std::move(*text));
        show_result_notice(c);
      };
    });
  };
  QObject::connect(c.utf8, &QCheckBox::clicked, page, [redecode](bool on) {
    if (on) redecode(redecode_utf8);
  });
  QObject::connect(c.usc2, &QCheckBox::clicked, page, [redecode](bool on) {
    if (on) redecode(redecode_usc2);
  });
  QObject::connect(c.base64, &QCheckBox::clicked, page, [c](bool on) {
    if (!on) return;
    c.result->with_whole([c](const Text& whole) -> app::LargeTextBox::Then {
      auto picture = std::make_shared<Bytes>(base64_image_bytes(whole));
      return [c, picture] { show_picture(c.preview, *picture); };
    });
  });
  // While the box works on a big answer, what would start more work on it waits.
  QObject::connect(c.result, &app::LargeTextBox::busy_changed, page, [c](bool busy) {
    for (QWidget* w : std::initializer_list<QWidget*>{c.utf8, c.usc2, c.base64, c.send_regex, c.send_string, c.send_json})
      w->setEnabled(!busy);
  });
  QObject::connect(c.result, &app::LargeTextBox::preview_changed, page, [c] { show_result_notice(c); });
  c.result->set_clipboard([context](const QString& text) {
    if (!context.ui.set_clipboard_text(text))
      context.ui.message_box(QStringLiteral("复制失败"), QStringLiteral("提示"), app::MessageIcon::Warning);
  });
}

}  // namespace http
