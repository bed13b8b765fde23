// The JSON page as a user meets it: buttons, the tree and the path box, over real widgets.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

#include "codec/qt_text.h"
#include "widgets/controls.h"
#include "json/json_document.h"
#include "pages/json/json_editor.h"
#include "json/json_ops.h"
#include "pages/json/json_panel.h"
#include "pages/json/json_tree_model.h"
#include "support/page_test.h"

namespace {

class JsonPanel : public testing_support::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    build(json::build_json_page);
    editor_ = app::find_control<json::JsonEditor>(page_.get(), "编辑框_Json");
    json_page_ = page_->findChild<json::JsonPage*>();
    tree_ = app::find_control<QTreeView>(page_.get(), "树型框_json");
    log_ = app::find_control<QLineEdit>(page_.get(), "编辑框_Jsonlog");
    ASSERT_TRUE(editor_ && tree_ && log_ && json_page_);
  }
  // The page works on big texts off the window thread; this waits until it has finished.
  void settle() {
    QSignalSpy done(json_page_, &json::JsonPage::busy_changed);
    while (json_page_->busy()) ASSERT_TRUE(done.wait(60000));
  }
  void click(const char* name) {
    PageTest::click(name);
    settle();
  }
  void type(const char* utf8) { put(QString::fromUtf8(utf8)); }
  void put(const QString& text) {
    editor_->setText(text);
    settle();
  }
  int margin_width() const { return static_cast<int>(editor_->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL)); }
  int digits_width(const char* digits) const {
    return static_cast<int>(
        editor_->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER), digits));
  }
  QString text() const { return editor_->text(); }
  json::JsonTreeModel* model() const { return static_cast<json::JsonTreeModel*>(tree_->model()); }
  // Chooses the item whose text starts with `prefix`, searching the whole tree.
  void choose(const QString& prefix, const QModelIndex& parent = QModelIndex()) {
    QModelIndex found = find(prefix, parent);
    ASSERT_TRUE(found.isValid()) << prefix.toStdString();
    tree_->setCurrentIndex(found);
  }
  QModelIndex find(const QString& prefix, const QModelIndex& parent = QModelIndex()) {
    for (int r = 0; r < model()->rowCount(parent); ++r) {
      QModelIndex i = model()->index(r, 0, parent);
      if (i.data().toString().startsWith(prefix)) return i;
      QModelIndex deeper = find(prefix, i);
      if (deeper.isValid()) return deeper;
    }
    return {};
  }

  json::JsonEditor* editor_ = nullptr;
  json::JsonPage* json_page_ = nullptr;
  QTreeView* tree_ = nullptr;
  QLineEdit* log_ = nullptr;
};

TEST_F(JsonPanel, LoadShowsTheTreeWithTheRootExpandedAndChoosingWritesPaths) {
  type(R"({"a":{"b":[10,20]},"名":"值"})");
  click("按钮_加载1");
  ASSERT_EQ(model()->rowCount(), 1);
  QModelIndex root = model()->index(0, 0);
  EXPECT_EQ(root.data().toString(), QStringLiteral("JSON:  { 2 }"));
  EXPECT_TRUE(tree_->isExpanded(root));
  QModelIndex a = model()->index(0, 0, root);
  EXPECT_EQ(a.data().toString(), QStringLiteral("a:  { 1 }"));
  EXPECT_FALSE(tree_->isExpanded(a));
  EXPECT_EQ(model()->index(1, 0, root).data().toString(), QString::fromUtf8("名:  值"));
  EXPECT_FALSE(root.data(Qt::DecorationRole).value<QIcon>().isNull());

  struct Case {
    QString item, path;
  };
  const Case cases[] = {{"[1]:  20", "a.b[1]"}, {"b:  ", "a.b"}, {"a:  ", "a"}, {"JSON:  ", "JSON"},
                        {QString::fromUtf8("名:  "), QString::fromUtf8("名")}};
  for (const Case& c : cases) {
    choose(c.item);
    EXPECT_EQ(log_->text(), c.path) << c.item.toStdString();
  }
  // the tree mirrors the last load, not the editor
  type("[1]");
  EXPECT_EQ(model()->rowCount(root), 2);
}

TEST_F(JsonPanel, TreeModelIsConsistentAcrossLoadsAndClears) {
  // The tester walks every index and checks parents, rows and counts, aborting on a fault.
  QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  type(R"({"a":{"b":[10,[20,{"c":null}]],"d":{}},"e":[],"f":"x"})");
  click("按钮_加载1");
  EXPECT_EQ(model()->rowCount(model()->index(0, 0)), 3);
  // Every node's item, found from the node alone, sits where the view finds it.
  const int nodes = services_->json().node_count();
  ASSERT_EQ(nodes, 11);
  for (int n = 0; n < nodes; ++n) {
    const QModelIndex item = model()->index_of(n);
    ASSERT_TRUE(item.isValid()) << n;
    EXPECT_EQ(model()->node_of(item), n);
    EXPECT_EQ(model()->index(item.row(), 0, item.parent()), item) << n;
  }
  EXPECT_FALSE(model()->index_of(nodes).isValid());
  type(R"([[1,2],[3]])");
  click("按钮_加载1");
  EXPECT_EQ(model()->rowCount(model()->index(0, 0)), 2);
  click("按钮_清空js1");
  EXPECT_EQ(model()->rowCount(), 0);
}

TEST_F(JsonPanel, LoadOfTextWithoutMembersLeavesTheTreeEmpty) {
  type(R"({"x":1})");
  click("按钮_加载1");
  EXPECT_EQ(model()->rowCount(), 1);
  for (const char* t : {"{}", "no json here"}) {
    type(t);
    click("按钮_加载1");
    EXPECT_EQ(model()->rowCount(), 0) << t;
  }
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(JsonPanel, AnItemWhoseValueHoldsTheSeparatorWritesNothing) {
  type(R"({"a":"p:  q","b":1})");
  click("按钮_加载1");
  choose("b:  ");
  EXPECT_EQ(log_->text(), "b");
  choose("a:  ");
  EXPECT_EQ(log_->text(), "b");  // unchanged
}

TEST_F(JsonPanel, TextButtons) {
  type(R"({"a":1,"b":[1,2]})");
  click("按钮_格式化代码1");
  EXPECT_EQ(text(), "{\r\n\t\"a\":\t1,\r\n\t\"b\":\t[\r\n\t\t1,\r\n\t\t2\r\n\t]\r\n}");
  click("按钮_压缩1");
  EXPECT_EQ(text(), R"({"a":1,"b":[1,2]})");
  type(R"({\"k\":\"v\\\\\"})");
  click("按钮_去除转义");
  EXPECT_EQ(text(), R"({"k":"v"})");
  // a text the minifier rejects stays as it was
  type(R"({"a":"open)");
  click("按钮_压缩1");
  EXPECT_EQ(text(), R"({"a":"open)");
}

TEST_F(JsonPanel, CopyAndGenerateReportThroughTheSnippetMessages) {
  type("{\"a\":\"中\"}");
  click("按钮_复制js1");
  EXPECT_EQ(ui_.clipboard, QString::fromUtf8("{\"a\":\"中\"}"));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, QString::fromUtf8("Json常量已经复制"));
  EXPECT_EQ(ui_.messages[0].title, QString::fromUtf8("代码复制"));

  app::find_control<QCheckBox>(page_.get(), "高级JSON")->setChecked(true);
  click("生成代码");
  EXPECT_EQ(ui_.clipboard, codec::to_qstring(json::access_snippet(true)));
  EXPECT_EQ(ui_.messages.back().text,
            QString::fromUtf8("提示：如果易语言执行失败，请生成高级代码！\r\n代码已经复制，请到易语言IDE直接粘贴，JS常量自行复制"));

  ui_.clipboard_refuses = true;
  type("{}");
  click("按钮_复制js1");
  EXPECT_EQ(ui_.messages.back().text, QString::fromUtf8("Json常量已经复制，请确认是否有权限使用剪辑版"));
  EXPECT_EQ(ui_.messages.back().title, QString::fromUtf8("错误提示"));
  EXPECT_EQ(text(), "{}");
}

TEST_F(JsonPanel, ClearEmptiesEditorTreeAndPathButKeepsTheDocument) {
  type(R"([{"x":1}])");
  click("按钮_加载1");
  choose("x:  ");
  EXPECT_EQ(log_->text(), "[0].x");
  click("按钮_清空js1");
  EXPECT_EQ(text(), "");
  EXPECT_EQ(log_->text(), "");
  EXPECT_EQ(model()->rowCount(), 0);
  EXPECT_EQ(services_->json().get_property("[0].x"), "1");
}

TEST_F(JsonPanel, AMillionNodesLoadAndExpand) {
  std::string big = "[";
  for (int i = 0; i < 1000000; ++i) {
    if (i) big += ',';
    big += std::to_string(i);
  }
  big += "]";
  put(QString::fromLatin1(big));
  click("按钮_加载1");
  QModelIndex root = model()->index(0, 0);
  EXPECT_EQ(model()->rowCount(root), 1000000);
  EXPECT_TRUE(tree_->isExpanded(root));
  tree_->setCurrentIndex(model()->index(999999, 0, root));
  EXPECT_EQ(log_->text(), "[999999]");
}

TEST_F(JsonPanel, ALongLineIsShownInPiecesWhileEveryButtonUsesTheWholeText) {
  std::string line = "{\"list\":[";
  while (line.size() < json::JsonEditor::kLongLine + 1000) line += "{\"名\":\"誠擺\",\"n\":1},";
  line += "1]}";
  const QString whole = QString::fromUtf8(line);
  put(whole);
  auto* notice = app::find_control<QLabel>(page_.get(), "标签_Json提示");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(editor_->previewing());
  EXPECT_TRUE(editor_->isReadOnly());
  EXPECT_FALSE(notice->isHidden());
  EXPECT_GT(editor_->lines(), static_cast<int>(line.size() / json::JsonEditor::kPiece) - 2);
  EXPECT_EQ(editor_->full_text(), whole);
  // Every piece is whole characters: joined again they give the text back.
  EXPECT_EQ(text().remove('\n'), whole);

  click("按钮_复制js1");
  EXPECT_EQ(ui_.clipboard, whole);
  click("按钮_加载1");
  EXPECT_EQ(model()->rowCount(model()->index(0, 0)), 1);

  // Formatted, the lines are short again: the text is shown as it is and can be edited. The page
  // formats the text a piece at a time; the result is the whole text's.
  click("按钮_格式化代码1");
  EXPECT_FALSE(editor_->previewing());
  EXPECT_FALSE(editor_->isReadOnly());
  EXPECT_TRUE(notice->isHidden());
  EXPECT_TRUE(text().startsWith(QString::fromUtf8("{\r\n\t\"list\":\t[\r\n\t\t{\r\n\t\t\t\"名\":\t\"誠擺\",")));
  EXPECT_TRUE(editor_->full_text() == codec::to_qstring(*json::JsonDocument::format(codec::from_qstring(whole))));
  click("按钮_压缩1");
  EXPECT_TRUE(editor_->previewing());
  EXPECT_EQ(editor_->full_text(), whole);
  click("按钮_清空js1");
  EXPECT_FALSE(editor_->previewing());
  EXPECT_FALSE(editor_->isReadOnly());
  EXPECT_EQ(text(), "");
}

TEST_F(JsonPanel, ABigTextGoesInWhileTheWindowGoesOn) {
  std::string big = "[";
  for (int i = 0; i < 300000; ++i) big += "\"项目\",\n";
  big += "1]";
  editor_->setText(QString::fromUtf8(big));
  // The text is still being taken in: the page says so and its buttons rest.
  EXPECT_TRUE(json_page_->busy());
  EXPECT_FALSE(app::find_control<QPushButton>(page_.get(), "按钮_格式化代码1")->isEnabled());
  settle();
  EXPECT_TRUE(app::find_control<QPushButton>(page_.get(), "按钮_格式化代码1")->isEnabled());
  EXPECT_FALSE(editor_->previewing());
  EXPECT_EQ(editor_->full_text(), QString::fromUtf8(big));
  EXPECT_EQ(text(), QString::fromUtf8(big));  // shown as UTF-8, as the editor was before
  EXPECT_EQ(editor_->lines(), 300001);
  // and it is edited like any other text
  editor_->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, " ");
  EXPECT_EQ(editor_->full_text().size(), QString::fromUtf8(big).size() + 1);
}

TEST_F(JsonPanel, ASnapshotReadsTheWholeTextInPlaceAndKeepsItsDocument) {
  // A long line shown in pieces, and a text edited in its middle (the editor's buffer then has
  // its gap there): the parts of a snapshot join to the whole text either way.
  std::string line = "[";
  while (line.size() < json::JsonEditor::kLongLine + 5000) line += "\"誠擺\",";
  line += "1]";
  put(QString::fromUtf8(line));
  ASSERT_TRUE(editor_->previewing());
  EXPECT_TRUE(editor_->snapshot().joined() == line);

  std::string lines = "[";
  for (int i = 0; i < 20000; ++i) lines += "\"项目\",\n";
  lines += "1]";
  put(QString::fromUtf8(lines));
  editor_->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 1000UL, "\"插入\",");
  lines.insert(1000, "\"插入\",");
  json::JsonEditor::Snapshot snapshot = editor_->snapshot();
  EXPECT_GT(snapshot.parts().size(), 1u);
  EXPECT_TRUE(snapshot.joined() == lines);

  // While it lives the user cannot edit, and a new text goes into a new document: the snapshot
  // still reads the old one.
  EXPECT_TRUE(editor_->isReadOnly());
  type("{\"new\":1}");
  EXPECT_EQ(text(), "{\"new\":1}");
  EXPECT_TRUE(snapshot.joined() == lines);
  snapshot.reset();
  EXPECT_FALSE(editor_->isReadOnly());
}

TEST_F(JsonPanel, LineNumberMarginFitsTheLineCount) {
  type("{\n}");
  const int small = margin_width();
  EXPECT_GE(small, 30);
  QString many;
  for (int i = 0; i < 123456; ++i) many += "1,\n";
  put("[" + many + "1]");
  EXPECT_GE(margin_width(), digits_width("123457"));
  EXPECT_GT(margin_width(), small);
  type("{}");
  EXPECT_EQ(margin_width(), small);
}

TEST_F(JsonPanel, TextNestedTooDeepIsRefusedWithAMessage) {
  const QString deep = QString(600, '[') + QString(600, ']');
  put(deep);
  for (const char* button : {"按钮_格式化代码1", "按钮_加载1", "按钮_压缩1"}) {
    ui_.messages.clear();
    click(button);
    ASSERT_EQ(ui_.messages.size(), 1u) << button;
    EXPECT_EQ(ui_.messages[0].text, QString::fromUtf8("Json的对象和数组嵌套超过512层，已停止处理"));
    EXPECT_EQ(text(), deep);
    EXPECT_EQ(model()->rowCount(), 0);
  }
}

}  // namespace
