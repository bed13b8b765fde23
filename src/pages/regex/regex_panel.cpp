/*
 * Builds the regex page: a help tree on the left, the expression box with three options and four
 * buttons, four tabs for hints, test text, results and replacement notes, and the
 * universal-expression builder. The Match button runs the search on a worker thread while a local
 * event loop keeps the window painting, then fills the result model from the shared RegexObject.
 * Picking a help item writes its hint into the first tab. The two code buttons copy snippets, and
 * the builder writes a generated expression into the expression box. Text moves between Qt strings
 * and GBK bytes through the codec helpers.
 */
#include "pages/regex/regex_panel.h"

#include <malloc.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>
#include <new>
#include <thread>

#include "codec/qt_text.h"
#include "widgets/large_text_box.h"
#include "foundation/snippet.h"
#include "foundation/ui_host.h"
#include "regex/help_tree.h"
#include "regex/match_action.h"
#include "regex/regex_codegen.h"
#include "pages/regex/result_panel_model.h"
#include "services/services.h"

namespace regex {
namespace {

constexpr int kImageRole = Qt::UserRole + 1;  // the help item's image number
constexpr int kTextRole = Qt::UserRole + 2;   // the help item's text (GBK bytes)

// help_items is a flat list in tree order, each item carrying a level. `parents` holds the latest
// item at each level, so an item of level L is added under parents[L] and then becomes the parent
// for level L + 1. Each item's image must be 0, 1 or 2, one of the three icons.
QStandardItemModel* build_help_model(QObject* parent) {
  auto* model = new QStandardItemModel(parent);
  QStyle* style = QApplication::style();
  const QIcon icons[] = {style->standardIcon(QStyle::SP_DirIcon), style->standardIcon(QStyle::SP_FileIcon),
                         style->standardIcon(QStyle::SP_FileDialogInfoView)};
  std::vector<QStandardItem*> parents{model->invisibleRootItem()};
  for (const HelpItem& h : help_items()) {
    auto* item = new QStandardItem(icons[h.image], codec::to_qstring(h.text));
    item->setEditable(false);
    item->setData(h.image, kImageRole);
    item->setData(QByteArray::fromStdString(h.text), kTextRole);
    // Example: levels 0, 1, 1, 0 put both level-1 items under the first item. Each resize cuts off
    // deeper entries, and the last item goes back to the root.
    parents.resize(static_cast<size_t>(h.level) + 1);
    parents.back()->appendRow(item);
    parents.push_back(item);
  }
  return model;
}

QCheckBox* make_check(QWidget* parent, const char* name, const char* caption) {
  auto* box = app::make_control<QCheckBox>(parent, name, QString::fromUtf8(caption));
  // Every option box starts checked.
  box->setChecked(true);
  return box;
}

// Runs the match off the window's thread so a long search over a big text leaves the window painting;
// the button stays disabled until the result is back. A big text is taken as the test box holds it
// and copied into the request there, not here.
Text run_match_in_background(RegexObject& re, MatchRequest request, std::shared_ptr<const Text> whole) {
  // The loop excludes user input, so clicks and keys are held back while the worker runs, but
  // paint and timer events still go through.
  Text message;
  QEventLoop loop;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The worker captures locals by reference, so it must be joined before this function returns.
  std::thread worker([&] {
    try {
      if (whole) request.text = *whole;
      message = run_match(re, request);
    } catch (const std::bad_alloc&) {
      message = codec::gbk("匹配失败：内存不足");
    }
    // The quit is posted as a queued call, so the loop still handles it even if the worker
    // finishes before exec starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  QApplication::restoreOverrideCursor();
  return message;
}

// Column 0 holds the labels. The source line spans columns 1 and 2, the pieces line and the build
// button share row 1, and the note sits in row 2. The tips box spans all three rows in column 3,
// and columns 1 and 3 take the spare width.
void lay_out_builder(QGroupBox* group) {
  auto* source = app::make_line(group, "编辑框_原文本");
  source->setText(QStringLiteral("<input type=\"Text\" value=\"input标签Value\"></input>"));
  auto* pieces = app::make_line(group, "编辑框_取出文本");
  pieces->setText(QStringLiteral("Text,input标签Value"));
  auto* build = app::make_control<QPushButton>(group, "按钮_生成并退出", QStringLiteral("生成"));
  auto* tips = app::make_multiline(group, "编辑框2");
  tips->setPlainText(codec::to_multiline(codec::gbk(
      "温馨提示：\r\n1、万能表达式 (.*?) .*?  ([\\s\\S]*?) \r\n2、\\是转义符，匹配特殊符号需要转义")));
  tips->setMinimumHeight(72);
  tips->setMaximumHeight(84);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QStringLiteral("原文本："), group), 0, 0);
  grid->addWidget(source, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("取出文本："), group), 1, 0);
  grid->addWidget(pieces, 1, 1);
  grid->addWidget(build, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("多个文本请使用(,)半角英文逗号分隔"), group), 2, 1, 1, 2);
  grid->addWidget(tips, 0, 3, 3, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
}

}  // namespace

void build_regex_page(QWidget* page, app::PanelContext ctx) {
  app::UiHost& ui = ctx.ui;
  RegexObject& re = ctx.services.regex();

  auto* tree = app::make_control<QTreeView>(page, "正则_树型框");
  tree->setHeaderHidden(true);
  tree->setModel(build_help_model(tree));
  tree->expand(tree->model()->index(0, 0));  // the syntax entries are what most visitors look for
  tree->setMaximumWidth(240);
  tree->setTextElideMode(Qt::ElideRight);

  auto* caption = app::make_control<QLabel>(page, "标签_正则", QStringLiteral("正则表达式↓:"));
  auto* expression = app::make_multiline(page, "正则_表达式");
  expression->setMaximumHeight(90);
  auto* ignore_case = make_check(page, "正则_大小写", "不区分大小写(IgnoreCase)");
  auto* global = make_check(page, "正则_全局", "全局匹配(Global)");
  auto* multiline = make_check(page, "正则_多行", "多行模式");
  auto* match = app::make_control<QPushButton>(page, "正则_匹配", QStringLiteral("匹配"));
  auto* code_full = app::make_control<QPushButton>(page, "正则_生成代码", QStringLiteral("生成易代码[完整]"));
  auto* code_simple = app::make_control<QPushButton>(page, "正则_生成代码1", QStringLiteral("生成易代码[简单]"));

  auto* tabs = app::make_control<QTabWidget>(page, "正则_选择夹");
  // Later code selects tabs by number: 0 for hints and 2 for results, so this order must hold.
  const char* pages[] = {"提示", "搜索文本", "匹配结果", "替换"};
  for (const char* c : pages) tabs->addTab(new QWidget, QString::fromUtf8(c));
  auto fill = [](QWidget* p, QWidget* child) {
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
  };
  auto* hint = app::make_multiline(tabs->widget(0), "正则_提示");
  fill(tabs->widget(0), hint);
  // The test box can hold more text than it shows, and the notice added below tells that matching
  // uses the full text.
  auto* test_text = app::make_large_text_box(tabs->widget(1), "正则_测试文本");
  fill(tabs->widget(1), test_text);
  tabs->widget(1)->layout()->addWidget(
      app::make_preview_notice(tabs->widget(1), test_text, QStringLiteral("匹配、全选后复制和右键“复制完整文本”都使用完整文本。")));
  auto* results = app::make_control<QTableView>(tabs->widget(2), "正则_结果");
  auto* model = new ResultModel(results);
  results->setModel(model);
  results->verticalHeader()->hide();
  results->setSelectionBehavior(QAbstractItemView::SelectRows);
  results->setWordWrap(false);
  // Starting widths for four result columns. After a match, columns from 2 onward are set to 80,
  // and column 0 may widen.
  const int start_widths[] = {60, 100, 100, 100};
  for (int c = 0; c < 4; ++c) results->horizontalHeader()->resizeSection(c, start_widths[c]);
  fill(tabs->widget(2), results);
  fill(tabs->widget(3), app::make_multiline(tabs->widget(3), "正则_替换提示"));

  auto* builder = app::make_control<QGroupBox>(page, "分组框8", QStringLiteral("正则万能代码生成"));
  lay_out_builder(builder);

  auto* options = new QHBoxLayout;
  options->addWidget(ignore_case);
  options->addWidget(global);
  options->addWidget(multiline);
  options->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(match);
  buttons->addStretch(1);
  buttons->addWidget(code_simple);
  buttons->addWidget(code_full);
  auto* right = new QVBoxLayout;
  right->addWidget(caption);
  right->addWidget(expression);
  right->addLayout(options);
  right->addLayout(buttons);
  right->addWidget(tabs, 1);
  right->addWidget(builder);
  auto* outer = new QHBoxLayout(page);
  outer->addWidget(tree);
  outer->addLayout(right, 1);

  // Match action.
  QObject::connect(match, &QPushButton::clicked, page, [=, &ui, &re] {
    // Clearing the model before the search releases the previous rows, so the trim below has
    // memory to give back.
    app::select_page(tabs, 2);
    model->clear_to_two_columns();
    malloc_trim(0);  // give back what the previous list held
    // When the box holds a big text, shared_whole returns it and the request's text stays empty,
    // to be filled on the worker; otherwise the visible text is taken here.
    std::shared_ptr<const Text> whole = test_text->shared_whole();
    MatchRequest request{codec::from_multiline(expression->toPlainText()),
                         whole ? Text() : codec::from_multiline(test_text->toPlainText()), ignore_case->isChecked(),
                         global->isChecked(), multiline->isChecked()};
    // The QPointer turns null if the button is destroyed during the nested event loop, which the
    // check below relies on.
    QPointer<QPushButton> guard(match);
    match->setEnabled(false);
    Text message = run_match_in_background(re, std::move(request), std::move(whole));
    if (!guard) return;  // the window went away while the search ran
    match->setEnabled(true);
    // A non-empty message means the match failed, including from lack of memory. It is shown as an
    // error, and the model is left as just cleared.
    if (!message.empty()) {
      ui.message_box(codec::to_qstring(message), codec::to_qstring(match_message_title()), app::MessageIcon::Error);
      return;
    }
    // The model reads the matches from the shared RegexObject after run_match has filled it.
    model->show_matches(&re);
    for (int c = 2; c < model->columnCount(); ++c) results->horizontalHeader()->resizeSection(c, 80);
    // The number column grows to show the last match's number whole, which a big text makes long.
    const int numbers = results->fontMetrics().horizontalAdvance(QString::number(model->rowCount())) + 16;
    // Example: with 12345 rows, column 0 gets the width of "12345" plus 16 pixels; the column only
    // ever widens here.
    if (results->horizontalHeader()->sectionSize(0) < numbers) results->horizontalHeader()->resizeSection(0, numbers);
  });

  // Help tree: syntax entries and samples explain themselves in the hint box.
  auto choose = [=](const QModelIndex& index) {
    // A click and a keyboard move of the current item both run this. Items that help_hint does not
    // explain leave the hint box as it is.
    if (!index.isValid()) return;
    QByteArray text = index.data(kTextRole).toByteArray();
    // The text role holds GBK bytes and the image role holds the icon number, both stored when the
    // help model was built.
    std::optional<Text> shown = help_hint(text.toStdString(), index.data(kImageRole).toInt());
    if (!shown) return;
    app::select_page(tabs, 0);
    hint->setPlainText(codec::to_multiline(*shown));
  };
  QObject::connect(tree, &QTreeView::clicked, page, choose);
  QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, page,
                   [choose](const QModelIndex& current, const QModelIndex&) { choose(current); });

  // Snippets and the universal-expression builder.
  QObject::connect(code_simple, &QPushButton::clicked, page,
                   [&ui] { app::copy_snippet(ui, simple_snippet(), app::kRegexSnippet); });
  // The full snippet carries the module download address.
  QObject::connect(code_full, &QPushButton::clicked, page,
                   [&ui] { app::copy_snippet(ui, full_snippet(app::module_download_address()), app::kRegexSnippet); });
  auto* build = app::find_control<QPushButton>(builder, "按钮_生成并退出");
  // The builder's two lines are found by name at each click, and the result replaces the whole
  // expression.
  QObject::connect(build, &QPushButton::clicked, page, [=] {
    Text source = codec::from_qstring(app::control_text(app::find_control<QWidget>(builder, "编辑框_原文本")));
    Text pieces = codec::from_qstring(app::control_text(app::find_control<QWidget>(builder, "编辑框_取出文本")));
    expression->setPlainText(codec::to_multiline(build_universal_expression(source, pieces)));
  });
}

}  // namespace regex
