// The check a fetched skin sheet passes: every sheet the program carries passes it, sheets in the
// same vocabulary pass, and each way of reaching outside that vocabulary is refused with a reason.
#include <gtest/gtest.h>

#include "codec/qt_text.h"
#include "preferences/skin_service.h"
#include "preferences/skin_sheet.h"

namespace {

// Gives the checker's reason in UTF-8 so the UTF-8 literals below can be searched for in it; an
// empty string means the sheet passed.
std::string problem_of(std::string_view sheet) { return codec::utf8(app::skin_sheet_problem(sheet)); }

TEST(SkinSheetCheck, EveryCarriedSheetPasses) {
  // Catalogue numbers run from 1 to kSkinCount inclusive, and each carried sheet must be non-empty
  // and raise no reason.
  for (int n = 1; n <= app::kSkinCount; ++n) {
    const Bytes sheet = app::SkinService::catalogue_skin(n);
    ASSERT_FALSE(sheet.empty()) << n;
    // The bytes are read in place as characters; the view lives only as long as sheet does within
    // this loop step.
    EXPECT_EQ(problem_of(std::string_view(reinterpret_cast<const char*>(sheet.data()), sheet.size())), "") << n;
  }
}

TEST(SkinSheetCheck, SheetsInOurVocabularyPass) {
  // The empty sheet must pass too; the others cover comments, negated pseudo-states, gradients,
  // combinators, negative offsets, em and pt units, a missing last semicolon, and min-height
  // 400px, which passes where 401px is refused below.
  const char* sheets[] = {
      "",
      "/* 我的皮肤 */ QWidget { background-color: #123456; color: #fedcba; }",
      "QTabBar::tab:hover:!selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff, stop:1 rgba(0, 0, 0, 50%)); }",
      "QTabWidget > QWidget, QComboBox QAbstractItemView { border: 2px solid red; top: -1px; }",
      "QScrollBar::handle:vertical { min-height: 2.5em; width: 9pt; margin: 0 }\n\nQMenu{}",
      "QPushButton:pressed,QPushButton:checked{padding:3px 10px;border-radius:4px;min-height:400px}",
  };
  for (const char* sheet : sheets) EXPECT_EQ(problem_of(sheet), "") << sheet;
}

TEST(SkinSheetCheck, RefusesWhatReachesOutside) {
  struct Case {
    std::string sheet;
    // Matched as a substring, so each case pins only the part of the reason that names its rule.
    const char* reason;  // a piece of the reason
  };
  // The first case is one byte over kMaxSkinSheetBytes, and the mixed-case url and qproperty-
  // cases show those words are caught in any letter case.
  const Case cases[] = {
      {std::string(app::kMaxSkinSheetBytes + 1, ' '), "256 KiB"},
      {"QWidget { background: url(/dev/zero); }", "url"},
      {"QWidget { background: Url(x.png); }", "url"},
      {"QLineEdit { qproperty-text: x; }", "qproperty-"},
      {"QWidget { QProperty-Checked: true; }", "qproperty-"},
      {"QWidget { font-size: 2147483647px; }", "font-size"},
      {"QWidget { min-width: 16777215px; }", "min-width"},
      {"QWidget { min-height: 401px; }", "min-height"},
      {"QWidget { padding: 2147483647px; }", "padding"},
      {"QWidget { margin: -65px; }", "margin"},
      {"QWidget { width: 30em; }", "width"},
      {"QWidget { padding: 4vw; }", "单位"},
      {"QWidget { color: rgb(99999, 0, 0); }", "99999"},
      {"QWidget { background: image(x); }", "函数"},
      {"QWidget { color: qlineargradient(stop:0 rgb(rgb(rgb(1)))); }", "写法"},
      {"QWidget#name { color: red; }", "选择器"},
      {"QWidget.QPushButton { color: red; }", "选择器"},
      {"QWidget::tab::pane { color: red; }", "选择器"},
      {"QWidget:hovered { color: red; }", "选择器"},
      {"QFileDialog { color: red; }", "选择器"},
      {"QWidget QWidget QWidget QWidget QWidget { color: red; }", "层级"},
      {"QWidget + QLabel { color: red; }", "选择器"},
      {"QWidget { color: red; ", "写法"},
      {"QWidget { color: red; } }", "写法"},
      {"QWidget { QLabel { color: red; } }", "写法"},
      {"QWidget { color: red /* never closed", "注释"},
      {"QWidget { color: \\72 ed; }", "转义"},
      {"QWidget { color: red; } @import x;", "@"},
      {"@media screen { }", "@"},
      {"QWidget { color: #12345; }", "颜色"},
      {"QWidget { color: red; }\x01", "控制字符"},
      {"QLabel { color: 红; }", "ASCII"},
  };
  for (const Case& c : cases) {
    const std::string problem = problem_of(c.sheet);
    // Only the first 80 characters of the sheet are printed, which keeps a failure for the
    // oversized sheet readable.
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.sheet.substr(0, 80) << " -> " << problem;
  }
  std::string many;
  // 2001 copies of "QLabel," plus the closing rule make one rule with 2002 selectors, each allowed
  // on its own, so only their count can cause the refusal.
  for (int i = 0; i < 2001; ++i) many += "QLabel,";
  EXPECT_NE(problem_of(many + "QLabel { color: red; }").find("选择器过多"), std::string::npos);
}

}  // namespace
