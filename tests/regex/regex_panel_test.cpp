// The regex page in the started window: matching, the list, messages, help tree, snippets, builder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

#include "codec/qt_text.h"
#include "widgets/controls.h"
#include "widgets/large_text_box.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/snippet.h"
#include "regex/regex_codegen.h"
#include "services/services.h"
#include "support/started_window.h"
#include "window/main_window.h"

namespace {

// Fixture for the regex page of the started window. ui_ records message boxes and the clipboard,
// and these helpers read the results table through its model.
class RegexPage : public testing_support::AutoStartedWindowTest {
 protected:
  // Messages are cleared before the click, so afterwards ui_.messages holds only what this run
  // reported.
  void match(const QString& expression, const QString& text) {
    app::set_control_text(control("正则_表达式"), expression);
    app::set_control_text(control("正则_测试文本"), text);
    ui_.messages.clear();
    control<QPushButton>("正则_匹配")->click();
  }
  // Returns the current header labels, so tests can see group columns being added or removed.
  QStringList headers() {
    auto* view = control<QTableView>("正则_结果");
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(); ++c)
      out << view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
  }
  QString cell(int row, int column) {
    auto* model = control<QTableView>("正则_结果")->model();
    return model->data(model->index(row, column)).toString();
  }
  // Width is in pixels as the header reports it.
  int width(int column) { return control<QTableView>("正则_结果")->horizontalHeader()->sectionSize(column); }
  int rows() { return control<QTableView>("正则_结果")->model()->rowCount(); }

};

// Before any run the table already shows two group columns at their default widths. All three
// option boxes start checked.
TEST_F(RegexPage, StartState) {
  for (const char* box : {"正则_大小写", "正则_全局", "正则_多行"}) EXPECT_TRUE(control<QCheckBox>(box)->isChecked());
  EXPECT_EQ(control<QCheckBox>("正则_大小写")->text(), QStringLiteral("不区分大小写(IgnoreCase)"));
  EXPECT_EQ(control<QPushButton>("正则_生成代码")->text(), QStringLiteral("生成易代码[完整]"));
  EXPECT_EQ(control<QPushButton>("正则_生成代码1")->text(), QStringLiteral("生成易代码[简单]"));
  EXPECT_EQ(headers(), (QStringList{"序号", "匹配文本", "子匹配文本1", "子匹配文本2"}));
  EXPECT_EQ((std::vector<int>{width(0), width(1), width(2), width(3)}), (std::vector<int>{60, 100, 100, 100}));
  EXPECT_EQ(rows(), 0);
}

// A run with two groups switches to tab 2 and narrows the group columns from 100 to 80. Column 0
// holds the 1-based match number.
TEST_F(RegexPage, GroupsAddColumnsAndALaterRunWithoutGroupsRemovesThem) {
  match("(\\d)(\\d)", "a12b34");
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(control<QTabWidget>("正则_选择夹")->currentIndex(), 2);
  ASSERT_EQ(rows(), 2);
  EXPECT_EQ(headers(), (QStringList{"序号", "匹配文本", "子匹配文本1", "子匹配文本2"}));
  EXPECT_EQ(width(2), 80);
  EXPECT_EQ(width(3), 80);
  EXPECT_EQ((QStringList{cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3)}), (QStringList{"1", "12", "1", "2"}));
  EXPECT_EQ((QStringList{cell(1, 0), cell(1, 1), cell(1, 2), cell(1, 3)}), (QStringList{"2", "34", "3", "4"}));

  // A run with no groups drops back to just the number and match columns. On "a12b34" it gives the
  // two rows "a" and "b".
  match("[a-z]", "a12b34");
  EXPECT_EQ(headers(), (QStringList{"序号", "匹配文本"}));
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(cell(1, 1), "b");
}

// The page enables the quote marker, so #引号 matches '"' and group 1 lands in column 2. With the
// global box unchecked, only the first digit is listed.
TEST_F(RegexPage, QuoteMarkerGlobalBoxAndChineseText) {
  match("value=#引号([^\"]*)#引号", "<input value=\"中文值\">");
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(cell(0, 2), QStringLiteral("中文值"));

  control<QCheckBox>("正则_全局")->setChecked(false);
  match("\\d", "1 2 3");
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(cell(0, 1), "1");
}

// Each failure follows a successful three-group run. This proves that a failure both empties the
// list and removes the extra columns, besides showing one error box with the fixed title.
TEST_F(RegexPage, EveryFailureIsAnErrorBoxAndLeavesTheListEmpty) {
  const struct {
    QString expression, text, message;
  } cases[] = {
      {"", "abc", "表达式为空！"},
      {"a", "", "源数据为空！"},
      {"(a", "abc", "正则创建失败，请检查正则表达式语句是否有误！"},
      {"x", "abc", "匹配失败，请检检查正则语句是否有误，数量：0"},
      // A runaway expression is abandoned by the engine, which the page says: it is no "no match".
      {"(a+)+$", QString(40, 'a') + "b", "匹配中止：正则引擎达到了匹配步数上限（回溯过多），未列出任何匹配，请简化正则表达式后重试"},
  };
  for (const auto& c : cases) {
    match("(\\d)(\\d)(\\d)", "123");  // a full list with extra columns first
    ASSERT_EQ(rows(), 1);
    match(c.expression, c.text);
    ASSERT_EQ(ui_.messages.size(), 1u) << c.message.toStdString();
    EXPECT_EQ(ui_.messages[0].text, c.message);
    EXPECT_EQ(ui_.messages[0].title, QStringLiteral("墨衡助手"));
    EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::Error);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(headers(), (QStringList{"序号", "匹配文本"}));
  }
}

// Row 99999 is the 100000th match: column 0 shows "100000" while group 1 holds the number 99999
// taken from the text.
TEST_F(RegexPage, HundredThousandMatchesAreListed) {
  QString text;
  for (int i = 0; i < 100000; ++i) text += QStringLiteral("项%1;").arg(i);
  match("项(\\d+)", text);
  ASSERT_EQ(rows(), 100000);
  EXPECT_EQ(cell(99999, 0), "100000");
  EXPECT_EQ(cell(99999, 2), "99999");
}

// A text sent to the page is shown only in part: the match runs over all of it, and a match too long
// for a row is listed cut short at a whole character.
TEST_F(RegexPage, ABigTextIsMatchedWholeAndALongMatchIsCutShort) {
  // The text holds 3<<19 = 1572864 'b' bytes, enough to put the box into preview. After CRLF comes
  // "a" followed by 3000 "中", which is 6000 GBK bytes. The 'b's cannot match either alternative,
  // so the only matches are the long "a中…" run and "42".
  auto* box = control<app::LargeTextBox>("正则_测试文本");
  Text big = Text(std::size_t{3} << 19, 'b') + "\r\na";
  for (int i = 0; i < 3000; ++i) big += codec::gbk("中");
  big += "\r\nx42";
  box->show_text(big);
  ASSERT_TRUE(box->previewing());
  app::set_control_text(control("正则_表达式"), QStringLiteral("a中+|\\d+"));
  control<QPushButton>("正则_匹配")->click();
  EXPECT_TRUE(ui_.messages.empty());
  ASSERT_EQ(rows(), 2);
  // 4096 bytes end inside a character: the cell keeps it whole.
  EXPECT_EQ(cell(0, 1), QStringLiteral("a") + QString(2048, QChar(0x4E2D)) + QStringLiteral("…"));
  EXPECT_EQ(cell(1, 1), "42");
}

// The tree's items in order, with their depth and image number.
struct TreeRow {
  // Depth 0 is a top-level item.
  int depth;
  QString text;
  // Read from Qt::UserRole + 1. The tests treat 2 as a syntax item, 1 as a sample and anything
  // else as a grouping item.
  int image;
};
// Walks the model depth-first in display order. Out and indexes grow together, so items[k] and
// indexes[k] always describe the same item.
void collect(const QAbstractItemModel* m, const QModelIndex& parent, int depth, std::vector<TreeRow>& out,
             std::vector<QModelIndex>& indexes) {
  for (int r = 0; r < m->rowCount(parent); ++r) {
    QModelIndex i = m->index(r, 0, parent);
    out.push_back({depth, i.data().toString(), i.data(Qt::UserRole + 1).toInt()});
    indexes.push_back(i);
    collect(m, i, depth + 1, out, indexes);
  }
}

TEST_F(RegexPage, HelpTreeItemsAndTheirHints) {
  auto* tree = control<QTreeView>("正则_树型框");
  std::vector<TreeRow> items;
  std::vector<QModelIndex> indexes;
  collect(tree->model(), {}, 0, items, indexes);
  // 55 = 32 syntax + 18 samples + 5 grouping items. The root "正则表达式语法" is one of the grouping
  // items.
  ASSERT_EQ(items.size(), 55u);
  EXPECT_EQ(items[0].text, QStringLiteral("正则表达式语法"));
  int syntax = 0, samples = 0, groups = 0;
  for (const TreeRow& r : items) (r.image == 2 ? syntax : r.image == 1 ? samples : groups)++;
  EXPECT_EQ(syntax, 32);
  EXPECT_EQ(samples, 18);
  EXPECT_EQ(groups, 5);
  EXPECT_EQ(items[2].text, QStringLiteral("^          匹配输入的开始位置。"));
  EXPECT_TRUE(items[19].text.startsWith(QStringLiteral("\\d         与一个数字字符匹配。等价于[0-9]。")));
  QStringList group_names;
  for (const TreeRow& r : items)
    if (r.depth == 1 && r.image == 0) group_names << r.text;
  EXPECT_EQ(group_names, (QStringList{"网页相关例程", "匹配号码例程", "字符串相关例程"}));
  // Every syntax token is padded to eleven characters.
  for (const TreeRow& r : items) {
    if (r.image != 2) continue;
    EXPECT_EQ(r.text.at(10), ' ') << r.text.toStdString();
    EXPECT_NE(r.text.at(11), ' ') << r.text.toStdString();
  }

  auto* hint = control<QPlainTextEdit>("正则_提示");
  auto* tabs = control<QTabWidget>("正则_选择夹");
  // Selecting a syntax item switches to tab 0 whatever tab was open. Its hint is the token, six
  // CRLF line breaks, then a space and the description.
  tabs->setCurrentIndex(1);
  tree->setCurrentIndex(indexes[2]);  // "^"
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(codec::from_multiline(hint->toPlainText()), codec::gbk("^\r\n\r\n\r\n\r\n\r\n\r\n 匹配输入的开始位置。"));

  // The last item containing the phrase is kept. 0 doubles as "not found", which works because
  // item 0 is the root grouping item.
  size_t sample = 0;
  for (size_t k = 0; k < items.size(); ++k)
    if (items[k].text.contains(QStringLiteral("匹配中文字符"))) sample = k;
  ASSERT_GT(sample, 0u);
  tree->setCurrentIndex(indexes[sample]);
  // A sample item's hint is its tree text unchanged.
  EXPECT_EQ(hint->toPlainText(), items[sample].text);
  EXPECT_TRUE(hint->toPlainText().endsWith(QStringLiteral("[\\u4e00-\\u9fa5]")));

  tabs->setCurrentIndex(3);
  // Selecting a grouping item changes neither the tab nor the hint left by the previous selection.
  tree->setCurrentIndex(indexes[0]);  // a grouping item does nothing
  EXPECT_EQ(tabs->currentIndex(), 3);
  EXPECT_EQ(hint->toPlainText(), items[sample].text);
}

TEST_F(RegexPage, SnippetButtonsCopyAndReport) {
  // The simple button reports this suffix after the copied snippet.
  const QString suffix = QStringLiteral("\r\n代码已经复制到剪辑板，请粘贴使用！\r\n请自行复制表达式到易语言常量中");
  control<QPushButton>("正则_生成代码1")->click();
  QString simple = codec::to_qstring(regex::simple_snippet());
  EXPECT_EQ(ui_.clipboard, simple);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, simple + suffix);
  EXPECT_EQ(ui_.messages[0].title, QStringLiteral("墨衡助手"));
  // A successful copy is reported without an icon, unlike the error boxes.
  EXPECT_EQ(ui_.messages[0].icon, app::MessageIcon::None);

  control<QPushButton>("正则_生成代码")->click();
  EXPECT_EQ(ui_.clipboard, codec::to_qstring(regex::full_snippet(app::module_download_address())));
  EXPECT_TRUE(ui_.clipboard.contains(codec::to_qstring(app::module_download_address())));

  // The fixture's clipboard now refuses the copy. The failure message uses a different title from
  // the success message.
  ui_.clipboard_refuses = true;
  ui_.messages.clear();
  control<QPushButton>("正则_生成代码")->click();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, QStringLiteral("复制代码失败，请确认是否有权限使用剪辑版"));
  EXPECT_EQ(ui_.messages[0].title, QStringLiteral("错误提示"));
}

TEST_F(RegexPage, BuilderDefaultsGiveTwoGroupsAndTheExpressionMatches) {
  // The builder button with its default source and pieces fills the expression box, and shows no
  // message.
  control<QPushButton>("按钮_生成并退出")->click();
  QString built = app::control_text(control("正则_表达式"));
  EXPECT_EQ(built, QStringLiteral("<input type=\"([\\s\\S]*?)\" value=\"([\\s\\S]*?)\"></input>"));
  EXPECT_TRUE(ui_.messages.empty());
  // The built expression finds the values back in the sample it came from.
  match(built, QStringLiteral("<input type=\"Text\" value=\"input标签Value\"></input>"));
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(cell(0, 2), "Text");
  EXPECT_EQ(cell(0, 3), QStringLiteral("input标签Value"));
}

}  // namespace
