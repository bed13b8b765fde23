/*
 * Builds the JSON page: an editor and a tree side by side, a path box below, and a row of buttons,
 * each wired to one text operation. Handlers read the editor as GBK text and write their results
 * back through the same conversion. Loading parses into the shared JsonDocument service and then
 * hands its node table to the tree model without copying it. Choosing a tree item rebuilds that
 * node's path and puts it, cleaned, into the path box.
 */
#include "json/json_panel.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/services.h"
#include "app/snippet.h"
#include "codec/qt_text.h"
#include "json/json_compress.h"
#include "json/json_ops.h"
#include "json/json_tree_model.h"

namespace json {

void set_json_log(QLineEdit* box, Text& text) {
  text = clean_json_log(text);
  // The box may be null; `text` is cleaned all the same.
  if (box) box->setText(codec::to_qstring(text));
}

namespace {

QPushButton* make_button(QWidget* parent, const char* name, const char* caption) {
  auto* b = app::make_control<QPushButton>(parent, name, QString::fromUtf8(caption));
  // Keeps the button from becoming the default button when it takes focus.
  b->setAutoDefault(false);
  return b;
}

// Sets the wait cursor for one scope, and the destructor restores it on every way out, including
// the early return after a failed parse. Copying is deleted so the override is pushed and popped
// exactly once.
struct BusyCursor {
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

Text editor_text(QsciScintilla* editor) { return codec::from_qstring(editor->text()); }
void set_editor_text(QsciScintilla* editor, const Text& text) { editor->setText(codec::to_qstring(text)); }

}  // namespace

void build_json_page(QWidget* page, app::PanelContext& ctx) {
  auto* editor = app::make_control<QsciScintilla>(page, "编辑框_Json");
  auto* tree = app::make_control<QTreeView>(page, "树型框_json");
  auto* log = app::make_line(page, "编辑框_Jsonlog");
  log->setReadOnly(false);

  // The model is parented to the tree, so it is freed with it, and it shows nothing until the
  // first load.
  auto* model = new JsonTreeModel(tree);
  tree->setModel(model);
  tree->setHeaderHidden(true);
  tree->setUniformRowHeights(true);  // keeps a million rows cheap to lay out
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* load = make_button(page, "按钮_加载1", "加载代码");
  auto* format = make_button(page, "按钮_格式化代码1", "格式化");
  auto* compress = make_button(page, "按钮_压缩1", "压缩");
  auto* strip = make_button(page, "按钮_去除转义", "去除转义");
  auto* copy = make_button(page, "按钮_复制js1", "复制");
  auto* clear = make_button(page, "按钮_清空js1", "清空");
  auto* advanced = app::make_control<QCheckBox>(page, "高级JSON", QString::fromUtf8("高级"));
  auto* generate = make_button(page, "生成代码", "生成代码");

  auto* splitter = new QSplitter(Qt::Horizontal, page);
  splitter->addWidget(editor);
  splitter->addWidget(tree);
  // Extra width is shared 3:2 between editor and tree, and neither can be collapsed to nothing.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setChildrenCollapsible(false);

  auto* buttons = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(load), static_cast<QWidget*>(format), static_cast<QWidget*>(compress),
                     static_cast<QWidget*>(strip), static_cast<QWidget*>(copy), static_cast<QWidget*>(clear)}) {
    buttons->addWidget(w);
  }
  buttons->addStretch(1);
  buttons->addWidget(advanced);
  buttons->addWidget(generate);

  auto* column = new QVBoxLayout(page);
  column->addWidget(splitter, 1);
  column->addWidget(log);
  column->addLayout(buttons);

  JsonDocument& doc = ctx.services.json();
  app::UiHost& ui = ctx.ui;

  QObject::connect(load, &QPushButton::clicked, page, [=, &doc] {
    // Clearing first means a failed parse leaves an empty tree rather than the previous document.
    model->clear();
    // Documents of millions of nodes take a noticeable moment; say so with the cursor.
    BusyCursor busy;
    if (!doc.parse(editor_text(editor))) return;
    // Painting is suspended while the model resets and the first top-level item is expanded, then
    // resumed once.
    tree->setUpdatesEnabled(false);
    model->load(doc.shared_nodes());
    tree->expand(model->index(0, 0));
    tree->setUpdatesEnabled(true);
  });
  QObject::connect(format, &QPushButton::clicked, page,
                   [=, &doc] {
                     // The editor is rewritten only when format returns a value, so text that does
                     // not format stays as typed.
                     if (auto r = doc.format(editor_text(editor))) set_editor_text(editor, *r);
                   });
  QObject::connect(compress, &QPushButton::clicked, page, [=] {
    BusyCursor busy;
    // As with formatting, the editor changes only when compression reports success.
    if (auto r = compress_json(editor_text(editor))) set_editor_text(editor, r.text);
  });
  QObject::connect(strip, &QPushButton::clicked, page,
                   [=] { set_editor_text(editor, strip_escapes(editor_text(editor))); });
  QObject::connect(copy, &QPushButton::clicked, page,
                   [=, &ui] { app::copy_snippet(ui, editor_text(editor), app::kJsonConstant); });
  QObject::connect(clear, &QPushButton::clicked, page, [=] {
    editor->clear();
    Text empty;
    // Passing an empty text through the same path empties the path box.
    set_json_log(log, empty);
    model->clear();
  });
  QObject::connect(generate, &QPushButton::clicked, page, [=, &ui] {
    app::copy_snippet(ui, access_snippet(advanced->isChecked()), app::kJsonAccessSnippet);
  });
  // Shared by both signals below. An item for which path_of gives nullopt leaves the box as it
  // was.
  auto choose = [=](const QModelIndex& item) {
    auto path = model->path_of(item);
    if (path) set_json_log(log, *path);
  };
  // Keyboard moves change the current item; a click on the current item chooses it again.
  QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, page, choose);
  QObject::connect(tree, &QTreeView::clicked, page, choose);
}

}  // namespace json
