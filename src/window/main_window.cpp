#include "window/main_window.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QTimer>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "pages/codec/encoding_panel.h"
#include "codec/qt_text.h"
#include "pages/crypto/crypto_panel.h"
#include "foundation/background.h"
#include "widgets/editor_look.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/ui_host.h"
#include "pages/http/request_panel.h"
#include "pages/json/json_panel.h"
#include "pages/preferences/settings_page.h"
#include "pages/regex/regex_panel.h"
#include "pages/script/script_files.h"
#include "pages/script/script_panel.h"
#include "services/services.h"
#include "window/shared_behaviours.h"
#include "window/window_geometry.h"

namespace app {
namespace {

struct PageRow {
  const char* caption;
  const char* hint;
};

const PageRow kNavigationPages[] = {
    {"网页提交", "<c=blue>用于测试Http/Https协议<c>"},
    {"Js模拟调试", "<c=red>用来调试Js方便易语言调用<c>"},
    {"正则表达式", "<c=blue>调试正则生成代码<c>"},
    {"Json解析", "<c=blue>用于解析Json结构<c>"},
    {"字符串转换", "<c=blue>字符串编码转换、加解密等<c>"},
    {"软件设置和资源下载", "<c=blue>更新日志、版权说明等<c>"},
};

const PageRow kJsPages[] = {
    {"Js调试", "<c=blue>用于调试、修改JS等<c>"},
    {"RSA加密测试", "<c=blue>用来测试RSA加密<c>"},
    {"AES加密测试", "<c=blue>用来测试AES加密解密<c>"},
};

QWidget* add_page(QTabWidget* tabs, const PageRow& row) {
  auto* page = new QWidget;
  int index = tabs->addTab(page, QString::fromUtf8(row.caption));
  set_page_hint(tabs, index, QString::fromUtf8(row.hint));
  return page;
}

// The navigation control's size at the starting window size; pages drawn at fixed positions grow
// by however much it has grown beyond this.
constexpr QSize kNavigationBase(800, 664);

// Lets widgets placed at fixed positions on a page without a layout take the room the window
// gains: each grows by the navigation control's growth beyond its starting size, so the page is
// exactly as designed at the starting size.
class GrowWithWindow : public QObject {
 public:
  GrowWithWindow(QWidget* page, QTabWidget* navigation, std::initializer_list<QWidget*> growing)
      : QObject(page), navigation_(navigation) {
    for (QWidget* w : growing) {
      if (w) widgets_.push_back({w, w->geometry()});
    }
    page->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      const QSize grown = (navigation_->size() - kNavigationBase).expandedTo(QSize(0, 0));
      for (const auto& [w, base] : widgets_) w->setGeometry(base.adjusted(0, 0, grown.width(), grown.height()));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QTabWidget* navigation_;
  std::vector<std::pair<QWidget*, QRect>> widgets_;
};

void wait_processing_events(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

}  // namespace

std::string resource_pack_bytes() {
  QFile f(QStringLiteral(":/moheng/1.zip"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray data = f.readAll();
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

MainWindow::MainWindow(Services& services, UiHost& ui, QWidget* parent)
    : QWidget(parent), services_(services), ui_(ui), context_{this, services, ui} {
  setObjectName(QStringLiteral("window"));
  // The window starts at the size its pages are designed for and may grow: the layout keeps the
  // navigation control at (1, 8) with the hint line below it, and hands every gained pixel to the
  // navigation control.
  setGeometry(kDefaultWindowGeometry);
  // Smaller, the settings page's frames at fixed positions would be cut off.
  setMinimumSize(kDefaultWindowGeometry.size());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 4);
  column->setSpacing(2);

  navigation_ = make_control<QTabWidget>(this, "高级选择夹_总导航");
  QWidget* pages[6];
  for (int i = 0; i < 6; ++i) pages[i] = add_page(navigation_, kNavigationPages[i]);
  auto* navigation_row = new QHBoxLayout;
  navigation_row->setContentsMargins(1, 0, 9, 0);
  navigation_row->addWidget(navigation_);
  column->addLayout(navigation_row, 1);

  hint_line_ = make_control<QLabel>(this, kStatusLineName);
  hint_line_->setFixedHeight(22);
  auto* hint_row = new QHBoxLayout;
  hint_row->setContentsMargins(6, 0, 6, 0);
  hint_row->addWidget(hint_line_);
  column->addLayout(hint_row);

  http::build_request_page(pages[0], context_);

  auto* js_nav = make_control<QTabWidget>(pages[1], "高级选择夹_Js导航");
  auto* js_layout = new QVBoxLayout(pages[1]);
  js_layout->setContentsMargins(2, 2, 2, 2);
  js_layout->addWidget(js_nav);
  QWidget* js_pages[3];
  for (int i = 0; i < 3; ++i) js_pages[i] = add_page(js_nav, kJsPages[i]);
  script::build_script_page(js_pages[0], context_);
  crypto::build_rsa_page(js_pages[1], context_);
  crypto::build_aes_page(js_pages[2], context_);

  regex::build_regex_page(pages[2], context_);
  json::build_json_page(pages[3], context_);
  codec::build_encoding_page(pages[4], context_);
  build_settings_page(pages[5], context_);
  // The settings page places its frames at fixed positions: the about text takes the gained room.
  new GrowWithWindow(pages[5], navigation_,
                     {find_control<QWidget>(pages[5], "分组框7"), find_control<QWidget>(pages[5], "编辑框1")});

  install_shared_behaviours(this);

  // A page change replaces a status message with the page's hint.
  connect(navigation_, &QTabWidget::currentChanged, this, [this] {
    clear_status(hint_line_);
    show_hint(navigation_);
  });
  connect(js_nav, &QTabWidget::currentChanged, this, [this, js_nav] {
    clear_status(hint_line_);
    show_hint(js_nav);
  });
  show_hint(navigation_);
}

MainWindow::~MainWindow() { shut_down(); }

void MainWindow::show_hint(QTabWidget* tabs) {
  QWidget* page = tabs->currentWidget();
  if (!page) return;
  // The Js page shows its own sub-page's hint, which is the more specific one.
  if (tabs == navigation_ && navigation_->currentIndex() == 1) {
    if (auto* js = find_control<QTabWidget>(this, "高级选择夹_Js导航"); js && js->currentWidget()) page = js->currentWidget();
  }
  QColor colour(page->property("hint_colour").toString());
  // On a dark skin the tag's colour is lightened so the hint stays readable.
  if (colour.isValid() && palette().color(QPalette::Window).lightness() < 110) colour = colour.lighter(220);
  hint_line_->setText(page->property("hint_text").toString());
  QPalette p = hint_line_->palette();
  if (colour.isValid()) p.setColor(QPalette::WindowText, colour);
  hint_line_->setPalette(p);
  hint_line_->setStyleSheet(colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A skin changes the window's colours; the hint follows them (a status message stays as it is).
  if ((event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) && hint_line_ && !in_hint_ &&
      !status_shown(hint_line_)) {
    in_hint_ = true;
    show_hint(navigation_);
    in_hint_ = false;
  }
}

void MainWindow::start_up(const std::vector<std::string>& arguments, const HandoverSeams* seams, bool show) {
  if (!services_.v8().loaded()) {
    ui_.message_box(QStringLiteral("V8引擎加载失败"), QStringLiteral("Error"), MessageIcon::None);
  }
  services_.v8().initialize();

  std::string dir = data_directory();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) ensure_directory(dir);
  const UnpackResult pack = install_resource_pack(resource_pack_bytes(), dir);
  if (!pack.ok) {
    ui_.message_box(QStringLiteral("资源包未能解压，浏览器运行的页面可能缺少样式和脚本。\n\n") + codec::to_qstring(pack.error),
                    QStringLiteral("墨衡助手"), MessageIcon::Warning);
  }

  start_skin(static_cast<int>(config_number("Skin", "ID", kSkinIdRange)));

  if (auto* b = find_control<QPushButton>(this, "按钮_关联文件")) {
    b->setText(config_read("FileName", "FileName").empty() ? QStringLiteral("关联文件") : QStringLiteral("取消关联"));
  }

  setWindowTitle(QStringLiteral("墨衡编程助手2.1"));

  const std::pair<const char*, const char*> cues[] = {
      {"编辑框_请求地址", "URL地址，动态地址请注意调用格式"},
      {"编辑框_来源地址", "Referer"},
      {"编辑框_代理信息", "127.0.0.1:8888[user1:pass1]"},
      {"编辑框_Cookie", "如果需要测试则填写"},
      {"编辑框_上传路径", "绝对路径,避免文件夹中携带空格 例如：C:\\1.txt"},
  };
  for (auto& [name, cue] : cues) {
    if (auto* e = find_control<QLineEdit>(this, name)) e->setPlaceholderText(QString::fromUtf8(cue));
  }

  const QString sample = QStringLiteral("function MoHeng() {\n    return \"") +
                         codec::to_qstring(maker_setting("Site")) + QStringLiteral("\";\n}");
  for (int i = 1; i <= 6; ++i) {
    const QByteArray name = "代码编辑框" + QByteArray::number(i);
    if (auto* e = find_control<QsciScintilla>(this, name.constData())) {
      style_script_editor(e);
      e->setText(sample);
    }
  }
  style_json_editor(find_control<QsciScintilla>(this, "编辑框_Json"));

  HandoverSeams defaults;
  defaults.open_in_editor = [this](int number, const std::string& path) {
    const QByteArray name = "代码编辑框" + QByteArray::number(number);
    script::open_script_file(context_, path, find_control<QsciScintilla>(this, name.constData()));
  };
  defaults.process_events = [] { QCoreApplication::processEvents(); };
  defaults.wait_processing_events = wait_processing_events;
  defaults.start_instance = [this](const QString& program, const QStringList& args) {
    return ui_.start_detached(program, args);
  };
  defaults.trim_working_set = trim_working_set;
  defaults.executable_path = QCoreApplication::applicationFilePath();
  const HandoverSeams& use = seams ? *seams : defaults;
  run_command_line_handover(arguments, dir, use);

  const SavedGeometry saved = read_window_geometry();
  setGeometry(saved.geometry);
  if (saved.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  if (show) this->show();
}

void MainWindow::start_skin(int number) {
  // The carried sheet goes on at once; a server's sheet replaces it when (and if) it arrives, so
  // a slow or silent server never holds up the window.
  SkinChoice carried = SkinService::choose_skin(number, SkinFetch{});
  services_.skin().apply_choice(carried, Text(), 0, 0, 0);
  if (number <= 0 || !SkinService::server_set()) return;
  skin_job_ = new BackgroundJob(this);
  skin_job_->start([this, number](const std::atomic<bool>& cancel) -> std::function<void()> {
    SkinFetch fetch = SkinService::fetch_skin(number, &cancel);
    return [this, number, fetch = std::move(fetch)] {
      if (shut_down_) return;
      SkinChoice choice = SkinService::choose_skin(number, fetch);
      if (choice.from_server) services_.skin().apply_choice(choice, Text(), 0, 0, 0);
      if (const Text status = SkinService::choice_status(choice); !status.empty()) {
        show_status(this, codec::to_qstring(status));
      }
    };
  });
}

void MainWindow::shut_down() {
  if (shut_down_) return;
  shut_down_ = true;
  // A skin fetch still under way is stopped and waited for before the skin service is touched.
  delete skin_job_;
  skin_job_ = nullptr;
  remove_file_by_move(data_directory() + "VO.V0");
  services_.skin().detach();
  services_.v8().uninitialize();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Only a window the user has seen has a size worth keeping for the next start.
  if (isVisible() && !write_window_geometry(this)) {
    qWarning("the window's size and position could not be written to %s", config_path().c_str());
  }
  shut_down();
  QWidget::closeEvent(event);
}

}  // namespace app
