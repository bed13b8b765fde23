/*
 * Builds the script workbench page from six code editors in tabs, three rows of controls and an
 * editable result box, and wires each control to a workbench action. Most buttons go through act:
 * it copies the controls' state and the current editor into the shared Workbench, runs the action,
 * and then writes the function list, signature and call text back. The Workbench hooks let actions
 * log, keep events flowing, ask about an object result and show it, and open pages. The
 * default-script list is rebuilt each time it opens and read back by index when an item is picked,
 * so both steps use the same stored list.
 */
#include "script/script_panel.h"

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
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "codec/qt_text.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/snippet.h"
#include "foundation/ui_host.h"
#include "http/object_engine.h"
#include "script/call_codegen.h"
#include "script/default_scripts.h"
#include "script/qsci_buffer.h"
#include "script/script_files.h"
#include "script/script_io.h"
#include "script/transforms.h"
#include "script/workbench.h"
#include "services/services.h"

namespace script {
namespace {

// Turns a UTF-8 literal into the GBK Text that the workbench and the log take.
Text g(const char* utf8) { return codec::gbk(utf8); }

// The default-script list fetches its items each time it is about to open.
class PopupComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> before_popup;
  void showPopup() override {
    // The hook runs before the popup is shown, so the items the user sees are the ones just
    // fetched.
    if (before_popup) before_popup();
    QComboBox::showPopup();
  }
};

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = app::make_control<QPushButton>(parent, name, QString::fromUtf8(caption));
  // Buttons are not auto-default, so none of them takes over as the default button when it gets
  // focus.
  b->setAutoDefault(false);
  return b;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
  return app::make_control<QCheckBox>(parent, name, QString::fromUtf8(caption));
}

// Lets painting and other queued events run during long actions without dispatching user input
// such as clicks or keys.
void process_pending() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The page's handlers and the state they share (the search position is one for all tabs).
class ScriptPanel : public QObject {
 public:
  ScriptPanel(QWidget* page, app::PanelContext ctx) : QObject(page), ctx_(ctx) {}

  void build(QWidget* page);

 private:
  QsciScintilla* current_editor() const {
    const int i = tabs_->currentIndex();
    // Yields nullptr when no tab is selected (index -1). Indexes 0 to 5 map to the six editors
    // that build creates.
    return i >= 0 && i < 6 ? editors_[i] : nullptr;
  }

  // Fills the workbench from the controls; false when there is no current editor.
  bool sync_in() {
    QsciScintilla* ed = current_editor();
    // The buffer is rebuilt on each call around the editor current at that moment. wb_.editor
    // points into it, so it must stay alive until the action and sync_out have finished; it is
    // nullptr when there is no editor.
    buffer_ = ed ? std::make_unique<QsciBuffer>(ed) : nullptr;
    wb_.editor = buffer_.get();
    wb_.engine = &ctx_.services.script();
    wb_.v8 = &ctx_.services.v8();
    wb_.auto_declare = auto_declare_->isChecked();
    wb_.v8_extended = v8ex_->isChecked();
    wb_.time_limit_ms = app::script_timeout_ms();
    wb_.call = codec::from_qstring(call_->text());
    wb_.signature = codec::from_qstring(signature_->text());
    wb_.data_dir = app::data_directory();
    wb_.functions.clear();
    // Each list item carries its argument count as item data, and both go into the workbench in
    // list order.
    for (int i = 0; i < functions_->count(); ++i)
      wb_.functions.push_back({codec::from_qstring(functions_->itemText(i)), functions_->itemData(i).toInt()});
    wb_.current_function = functions_->currentIndex();
    return ed != nullptr;
  }

  void sync_out() {
    // The list is compared item by item, text and argument count, so an unchanged list is not
    // cleared, and clearing it would also move the current index.
    bool same = static_cast<int>(wb_.functions.size()) == functions_->count();
    for (int i = 0; same && i < functions_->count(); ++i)
      same = codec::from_qstring(functions_->itemText(i)) == wb_.functions[static_cast<size_t>(i)].text &&
             functions_->itemData(i).toInt() == wb_.functions[static_cast<size_t>(i)].num_args;
    if (!same) {
      // The blocker keeps this rebuild, and the index change below, from sending the combo box's
      // signals.
      const QSignalBlocker block(functions_);
      functions_->clear();
      for (const FunctionItem& f : wb_.functions) functions_->addItem(codec::to_qstring(f.text), f.num_args);
    }
    if (wb_.current_function != functions_->currentIndex()) {
      const QSignalBlocker block(functions_);
      functions_->setCurrentIndex(wb_.current_function);
    }
    signature_->setText(codec::to_qstring(wb_.signature));
    call_->setText(codec::to_qstring(wb_.call));
  }

  // Runs an action on the current editor with the workbench filled in, then shows its state.
  void act(const std::function<void(Workbench&)>& action) {
    // With no current editor the action is not run and the controls are left unchanged.
    if (!sync_in()) return;
    action(wb_);
    sync_out();
  }

  void log(const Text& text) { log_line(ctx_.window, text); }

  void view_object(const TypedValue& value);
  void copy_script();
  void export_script();
  void import_script();
  void refresh_default_list();
  void insert_default_script(int index);
  void generate_call_code();

  app::PanelContext ctx_;
  Workbench wb_;
  std::unique_ptr<QsciBuffer> buffer_;
  int search_pos_ = 0;
  // True when the default-script list came from carried_library_names because the index fetch gave
  // nothing; insert_default_script then reads bodies from the carried library instead of
  // downloading them.
  bool carried_list_ = false;

  QTabWidget* tabs_ = nullptr;
  QsciScintilla* editors_[6] = {};
  QCheckBox* auto_declare_ = nullptr;
  QCheckBox* v8ex_ = nullptr;
  QCheckBox* whole_word_ = nullptr;
  QComboBox* functions_ = nullptr;
  QLabel* signature_ = nullptr;
  QLineEdit* call_ = nullptr;
  QLineEdit* find_text_ = nullptr;
  PopupComboBox* defaults_ = nullptr;
  QComboBox* forms_ = nullptr;
};

void ScriptPanel::build(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(3);
  tabs_ = app::make_control<QTabWidget>(page, "高级选择夹_Js标签");
  for (int i = 0; i < 6; ++i) {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    // Object names count editors from 1 ("代码编辑框1".."6"), while the tab captions count from 0
    // ("New0".."New5").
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
  auto row = [&] {
    auto* r = new QHBoxLayout;
    r->setSpacing(4);
    grid->addLayout(r);
    return r;
  };

  QHBoxLayout* r1 = row();
  QPushButton* load = button(strip, "按钮_加载", "加载代码");
  auto_declare_ = check(strip, "选择框_自动声明", "自动声明");
  functions_ = app::make_control<QComboBox>(strip, "组合框_方法表");
  functions_->setMinimumWidth(170);
  functions_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  signature_ = app::make_control<QLabel>(strip, "标签_函数");
  signature_->setMinimumWidth(120);
  call_ = app::make_line(strip, "编辑框_函数");
  r1->addWidget(load);
  r1->addWidget(auto_declare_);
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
  QPushButton* false_b = button(strip, "按钮_处理计算结果为假", "处理假");
  for (QWidget* w : std::initializer_list<QWidget*>{run_system_b, run_v8_b, v8ex_, run_browser_b, format_b, compress_b,
                                                    pack_b, unpack_b, jsfuck_b, false_b})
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
  forms_->setCurrentIndex(0);
  QPushButton* gen_b = button(strip, "按钮_生成系统代码", "生成代码");
  r3->addWidget(defaults_, 1);
  r3->addWidget(whole_word_);
  r3->addWidget(find_text_, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{find_b, clear_b, copy_b, export_b, import_b, forms_, gen_b})
    r3->addWidget(w);
  // Every button in the strip gets the same small minimum width, so the three rows can shrink
  // together.
  for (QPushButton* b : strip->findChildren<QPushButton*>()) b->setMinimumWidth(20);
  column->addWidget(strip);

  auto* result = app::make_multiline(page, "编辑框_计算");
  result->setReadOnly(false);
  result->setMaximumHeight(130);
  column->addWidget(result);

  wb_.hooks.log = [this](const Text& t) { log(t); };
  wb_.hooks.process_events = process_pending;
  // Keeps handling events until ms milliseconds have passed. The do-while handles events at least
  // once, even for 0 or a negative ms.
  wb_.hooks.wait_processing = [](int ms) {
    QElapsedTimer timer;
    timer.start();
    do process_pending();
    while (timer.elapsed() < ms);
  };
  wb_.hooks.ask_view_object = [this] {
    // The dialog title puts the "Site" setting inside the fixed label's parentheses.
    const QString title = QStringLiteral("墨衡编程网(") + codec::to_qstring(app::maker_setting("Site")) + QStringLiteral(")");
    return ctx_.ui.message_box(QStringLiteral("计算结果返回值为对象，是否查看对象属性和方法（JS数组也是对象）"), title,
                               app::MessageIcon::Question, app::MessageButtons::YesNo) == app::MessageAnswer::Yes;
  };
  wb_.hooks.view_object = [this](const TypedValue& v) { view_object(v); };
  wb_.hooks.open_page = [this](const std::string& path) { return ctx_.ui.open_url(QString::fromUtf8(path.c_str())); };

  connect(load, &QPushButton::clicked, this, [this] { act([](Workbench& wb) { load_script(wb); }); });
  connect(functions_, &QComboBox::activated, this, [this](int index) {
    act([index](Workbench& wb) { select_function(wb, index); });
  });
  connect(run_system_b, &QPushButton::clicked, this, [this] { act([](Workbench& wb) { run_system(wb); }); });
  connect(run_v8_b, &QPushButton::clicked, this, [this] { act([](Workbench& wb) { run_v8(wb); }); });
  connect(run_browser_b, &QPushButton::clicked, this, [this] { act([](Workbench& wb) { run_browser(wb); }); });
  // Actions that already take a Workbench& are passed to act directly; the rest are wrapped in
  // lambdas.
  connect(format_b, &QPushButton::clicked, this, [this] { act(format_script); });
  connect(compress_b, &QPushButton::clicked, this, [this] { act(compress_script); });
  connect(pack_b, &QPushButton::clicked, this, [this] { act(eval_pack); });
  connect(unpack_b, &QPushButton::clicked, this, [this] { act(eval_unpack); });
  connect(jsfuck_b, &QPushButton::clicked, this, [this] { act([](Workbench& wb) { jsfuck_decode(wb); }); });
  connect(false_b, &QPushButton::clicked, this, [this] { act(handle_false); });

  defaults_->before_popup = [this] { refresh_default_list(); };
  connect(defaults_, &QComboBox::activated, this, [this](int index) { insert_default_script(index); });
  connect(find_b, &QPushButton::clicked, this, [this] {
    // sync_in runs first because find_next needs buffer_ around the current editor. Without an
    // editor nothing is searched.
    if (!sync_in()) return;
    find_next(*buffer_, codec::from_qstring(find_text_->text()), whole_word_->isChecked(), search_pos_);
  });
  connect(clear_b, &QPushButton::clicked, this, [this] {
    // Clearing goes straight to the editor and does not touch the workbench.
    if (QsciScintilla* ed = current_editor()) ed->clear();
  });
  connect(copy_b, &QPushButton::clicked, this, [this] { copy_script(); });
  connect(export_b, &QPushButton::clicked, this, [this] { export_script(); });
  connect(import_b, &QPushButton::clicked, this, [this] { import_script(); });
  connect(gen_b, &QPushButton::clicked, this, [this] { generate_call_code(); });
}

void ScriptPanel::view_object(const TypedValue& value) {
  // The dialog lives on the stack and owns its layout, tree and buttons, so all of them go when
  // exec returns.
  QDialog dialog(ctx_.window);
  dialog.setObjectName(QStringLiteral("对象查看器"));
  dialog.setWindowTitle(QStringLiteral("对象属性和方法"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* tree = app::make_control<QTreeWidget>(&dialog, "树型框_对象");
  tree->setHeaderLabels({QStringLiteral("成员")});
  fill_object_tree(tree, value);
  layout->addWidget(tree);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // The Close button sends rejected, which closes the modal dialog.
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(420, 480);
  dialog.exec();
}

void ScriptPanel::copy_script() {
  QsciScintilla* ed = current_editor();
  if (!ed) return;
  const Text text = codec::from_qstring(ed->text());
  const app::SnippetMessages& row = app::kScriptConstant;
  // A clipboard failure shows the failure box. Otherwise the length decides between the success
  // box and export: a script longer than kMaxPastableScript, such as one of 30001, is still
  // copied, but the user is also sent to export it.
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
  const Text path = ctx_.services.dialogs().save_file(
      g("导出Js文件"), Text(), g("Js文件(*.js)|*.js|Txt文档(*.txt)|*.txt|网页文档(.html)|*.html"),
      codec::gbk(app::special_folder_path(3)), "*.mhjs");
  if (path.empty()) return;
  // The chosen path comes back in GBK and is turned into UTF-8 for the file call. A path ending in
  // ".mhjs" is written scrambled.
  if (write_script_file(codec::utf8(path), codec::from_qstring(ed->text())))
    log(g("状态：[") + path + g("]导出成功"));
  else
    log(g("状态：[") + path + g("]导出失败，请检查是否具有读写权限！"));
}

void ScriptPanel::import_script() {
  QsciScintilla* ed = current_editor();
  if (!ed) return;
  const Text path = ctx_.services.dialogs().open_file(
      g("导入Js文件"), Text(),
      g("Js文件(*.js)|*.js|墨衡js(*.mhjs)|*.mhjs|Txt文档(*.txt)|*.txt|网页文档(.html)|*.html"),
      codec::gbk(app::special_folder_path(3)));
  if (path.empty()) return;
  bool ok = false;
  std::string why;
  // read_script_file unscrambles a ".mhjs" file by its name. On failure why is UTF-8, so it is
  // turned into GBK for the log.
  const Text script = read_script_file(codec::utf8(path), &ok, &why);
  if (!ok) {
    log(g("状态：[") + path + g("]导入失败：") + codec::gbk(why));
    return;
  }
  // The imported script replaces the whole text of the current editor rather than being inserted
  // at the caret.
  ed->setText(codec::to_qstring(script));
  log(g("状态：[") + path + g("]导入成功"));
}

void ScriptPanel::refresh_default_list() {
  const Text index_url = app::maker_setting("ScriptIndex");
  Text index;
  // With no "ScriptIndex" setting nothing is fetched, and the carried library is used.
  if (!index_url.empty()) {
    Text url = index_url;
    http::ObjectArgs args;
    args.timeout = 5;
    index = http::网页_访问_对象_文本(url, args);
  }
  std::vector<Text>& items = ctx_.services.default_scripts();
  // An empty fetch result, whether from an error or an empty index, also falls back to the carried
  // library names.
  carried_list_ = index.empty();
  // The list is stored in the shared services, and insert_default_script reads it back by the
  // combo box index. The combo box is filled from the same vector, so its items line up with it
  // one to one.
  items = carried_list_ ? carried_library_names() : parse_script_index(index);
  // The blocker keeps the clear and refill from sending the combo box's signals.
  const QSignalBlocker block(defaults_);
  defaults_->clear();
  for (const Text& item : items) defaults_->addItem(codec::to_qstring(item));
}

void ScriptPanel::insert_default_script(int index) {
  QsciScintilla* ed = current_editor();
  const std::vector<Text>& items = ctx_.services.default_scripts();
  // Nothing happens without an editor or for an index outside the stored list.
  if (!ed || index < 0 || index >= static_cast<int>(items.size())) return;
  const Text& item = items[static_cast<size_t>(index)];
  Text body;
  if (carried_list_) {
    body = carried_library_text(item);
  } else {
    // A downloaded script is fetched from the "ScriptFolder" setting followed by the item's name.
    Text url = app::maker_setting("ScriptFolder") + item;
    http::ObjectArgs args;
    args.timeout = 5;
    body = http::网页_访问_对象_文本(url, args);
  }
  // An empty body, for example after a failed download, inserts nothing. A text is inserted at the
  // caret of the current editor through a temporary buffer.
  if (!body.empty()) QsciBuffer(ed).insert_at_caret(body);
}

void ScriptPanel::generate_call_code() {
  const int form = forms_->currentIndex();
  // With no form chosen (index -1) nothing is generated.
  if (form < 0) return;
  const Text code = build_call_code(form, codec::from_qstring(signature_->text()), app::module_download_address());
  // The code is built from the signature label's text. The snippet messages are chosen by form:
  // the C# ones for C# forms, the Easy Language ones for the rest.
  app::copy_snippet(ctx_.ui, code, is_csharp_form(form) ? app::kScriptCallCSharp : app::kScriptCallEasy);
}

}  // namespace

void fill_object_tree(QTreeWidget* tree, const TypedValue& value) {
  // The tree is cleared first, so each call shows only the value passed in.
  tree->clear();
  auto* root = new QTreeWidgetItem(tree, {QStringLiteral("对象")});
  auto* properties = new QTreeWidgetItem(root, {QStringLiteral("属性")});
  auto* methods = new QTreeWidgetItem(root, {QStringLiteral("方法")});
  for (const Text& m : value.members) {
    // A member whose text ends in "()" and is longer than the two brackets goes under methods;
    // every other member, "()" alone included, goes under properties.
    const bool method = m.size() > 2 && m.compare(m.size() - 2, 2, "()") == 0;
    new QTreeWidgetItem(method ? methods : properties, {codec::to_qstring(m)});
  }
  tree->expandAll();
}

void build_script_page(QWidget* page, app::PanelContext ctx) {
  // The panel is a child QObject of page, so it lives and is deleted together with the page.
  auto* panel = new ScriptPanel(page, ctx);
  panel->build(page);
}

}  // namespace script
