// Loading the current tab, choosing a function and the system/V8/browser runs, on real scripts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support.h"

using namespace script;
using script_test::Bench;
using script_test::g;

namespace {

// rfind starting at position 0 can only match at index 0, so this is a prefix test.
bool starts_with(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// load_script lists function declarations only, not var statements, in source order. Each
// parameter is shown as val and counted in num_args, the first function becomes current, and a
// single status line is logged.
TEST(LoadScript, FillsTheFunctionListInDeclarationOrder) {
  Bench b("function enc(a, b) { return a + b; }\nfunction now() { return 1; }\nvar x = 1;");
  ASSERT_TRUE(load_script(b.wb));
  ASSERT_EQ(b.wb.functions.size(), 2u);
  EXPECT_EQ(codec::utf8(b.wb.functions[0].text), "function enc(val,val)");
  EXPECT_EQ(b.wb.functions[0].num_args, 2);
  EXPECT_EQ(codec::utf8(b.wb.functions[1].text), "function now()");
  EXPECT_EQ(b.wb.functions[1].num_args, 0);
  EXPECT_EQ(b.wb.current_function, 0);
  EXPECT_EQ(b.log, std::vector<std::string>{"状态：加载成功"});
}

// A failed load logs four lines: an error number other than 0, a non-empty description, the line
// (3, the line with the dangling plus), and the failing code.
TEST(LoadScript, SyntaxErrorIsReportedWithItsLineAndKeepsTheOldList) {
  Bench b("function ok() { return 1; }");
  ASSERT_TRUE(load_script(b.wb));
  // b.set replaces the tab text. The log is cleared so that the four lines counted below come only
  // from the failed load.
  b.set("var a = 1;\nvar b = 2;\nvar c = (1 + ;\nvar d = 4;");
  b.log.clear();
  EXPECT_FALSE(load_script(b.wb));
  ASSERT_EQ(b.log.size(), 4u);
  EXPECT_TRUE(starts_with(b.log[0], "发生错误：")) << b.log[0];
  EXPECT_NE(b.log[0], "发生错误：0");
  EXPECT_TRUE(starts_with(b.log[1], "错误描述：")) << b.log[1];
  EXPECT_GT(b.log[1].size(), std::string("错误描述：").size());
  EXPECT_TRUE(starts_with(b.log[2], "错误位置：3行")) << b.log[2];
  EXPECT_EQ(b.log[3], "错误代码：var c = (1 + ;");
  // The failing line is selected.
  EXPECT_EQ(b.editor.text().substr(b.editor.selection_start(), b.editor.selection_end() - b.editor.selection_start()),
            "var c = (1 + ;");
  // The list of the last good load stays, so its functions can still be called.
  ASSERT_EQ(b.wb.functions.size(), 1u);
  EXPECT_EQ(codec::utf8(b.wb.functions[0].text), "function ok()");
}

// Loading an empty tab succeeds and resets the engine, so f from the first load is gone. The log
// still holds only the first load's status line.
TEST(LoadScript, EmptyTabForgetsTheCodeOfThePreviousLoad) {
  Bench b("function f() { return 7; }");
  ASSERT_TRUE(load_script(b.wb));
  b.set("");
  EXPECT_TRUE(load_script(b.wb));
  EXPECT_TRUE(b.log.size() == 1);  // nothing logged for the empty tab
  // The text is made non-empty because run_system returns early on an empty script, as
  // NothingHappensWithoutCallOrScript shows.
  b.set("x");
  b.wb.call = "f()";
  EXPECT_FALSE(run_system(b.wb));  // the engine no longer knows f
}

// With auto_declare, each undefined-name error is repaired by putting a declaration in front and
// loading again. window fails first and gets window=this. navigator fails next and its
// navigator={} goes in front of that, so the later repair ends up first.
TEST(LoadScript, AutoDeclareRepairsWindowThenNavigatorWithPrefixesInOrder) {
  Bench b("var w = window.location;\nvar n = navigator.userAgent;\nfunction f() { return 1; }");
  b.wb.options.auto_declare = true;
  ASSERT_TRUE(load_script(b.wb));
  EXPECT_TRUE(starts_with(b.text(), "navigator={};window=this;var w")) << b.text();
  EXPECT_EQ(b.wb.functions.size(), 1u);
}

// Without auto_declare the description names window and the tab text is left exactly as it was.
TEST(LoadScript, WithoutAutoDeclareAnUndefinedWindowIsAnError) {
  Bench b("var w = window.x;");
  EXPECT_FALSE(load_script(b.wb));
  ASSERT_GE(b.log.size(), 2u);
  EXPECT_EQ(b.log[1], "错误描述：'window' 未定义");
  EXPECT_EQ(b.text(), "var w = window.x;");
}

TEST(LoadScript, Asn1RepairAppliesOnlyWhenItsTextIsThereAndNeverLoops) {
  // No getHexStringValue to rewrite: the error is reported once instead of loading forever.
  Bench b("var a = ASN1.x;");
  b.wb.options.auto_declare = true;
  EXPECT_FALSE(load_script(b.wb));
  EXPECT_EQ(b.log[1], "错误描述：'ASN1' 未定义");

  // Here getHexStringValue is set on ASN1, so the repair inserts ASN1=window.ASN1 and a CRLF
  // directly before that text, and the load then succeeds.
  Bench c("var window = {ASN1: function(){}};\nASN1.prototype.getHexStringValue = function(){ return 'h'; };\n"
          "var x = ASN1.prototype.getHexStringValue();");
  c.wb.options.auto_declare = true;
  EXPECT_TRUE(load_script(c.wb));
  EXPECT_NE(c.text().find("ASN1=window.ASN1\r\nASN1.prototype.getHexStringValue"), std::string::npos) << c.text();
}

// select_function takes the real parameter names from the source. It builds a call with one empty
// string argument per parameter and selects the text "function enc" in the editor.
TEST(SelectFunction, PreparesSignatureAndCallText) {
  Bench b("var k = 1;\nfunction enc(a, b) {\n  return a + b;\n}\nvar obj = {};\nsign = function(s) { return s; };");
  ASSERT_TRUE(load_script(b.wb));
  select_function(b.wb, 0);
  EXPECT_EQ(codec::utf8(b.wb.signature), "function enc(a, b)");
  EXPECT_EQ(b.wb.call, "enc('','')");
  EXPECT_EQ(b.editor.text().substr(b.editor.selection_start(), b.editor.selection_end() - b.editor.selection_start()),
            "function enc");

  // A function that is no longer in the text: empty selection at 0, empty parameters.
  b.wb.functions.push_back({"function gone(val)", 1});
  // The index of the entry just pushed.
  select_function(b.wb, static_cast<int>(b.wb.functions.size()) - 1);
  EXPECT_EQ(b.wb.signature, "function gone()");
  EXPECT_EQ(b.wb.call, "gone('')");
  EXPECT_EQ(b.editor.selection_start(), 0);
  EXPECT_EQ(b.editor.selection_end(), 0);

  // "name = function" declarations are found the second way.
  b.wb.functions.push_back({"function sign(val)", 1});
  select_function(b.wb, static_cast<int>(b.wb.functions.size()) - 1);
  EXPECT_EQ(b.wb.signature, "function sign(s)");
}

// Each return kind logs a fixed set of head lines, then a timing line ending in " ms", then the
// result line. Booleans also log a hint line and a result with a prompt to press the
// false-handling button. Arrays, mixed arrays and objects additionally ask once whether to open
// the viewer.
TEST(RunSystem, LogsTheKindTimeAndResultOfEachKind) {
  Bench b(
      "function num(){return 42;}\nfunction txt(a){return 'hi' + a;}\nfunction no(){return false;}\n"
      "function yes(){return true;}\nfunction day(){return new Date(2020,0,1);}\nfunction nothing(){}\n"
      "function nums(){return [1,2];}\nfunction strs(){return ['a','b'];}\nfunction obj(){return {a:1,f:function(){}};}\n"
      "function empty(){return '';}\nfunction mixed(){return [1,'a'];}");
  ASSERT_TRUE(load_script(b.wb));
  // A null result means only the result-line prefix is checked, for kinds whose text is not fixed,
  // such as dates, arrays and objects.
  struct Case {
    const char* call;
    std::vector<std::string> head;  // lines before the time line
    const char* result;             // the "系统计算结果：" value
    bool viewer;
  } cases[] = {
      {"num()", {"返回类型：数值型"}, "42", false},
      {"txt('x')", {"返回类型：文本型"}, "hix", false},
      {"empty()", {"返回类型：文本型"}, "", false},
      {"no()",
       {"返回类型：逻辑型,请使用V8或浏览器运行，如果返回了结果，请点击处理假！", "计算结果：假【温馨提示--->>请点击按钮 处理假 】"},
       "假",
       false},
      {"yes()",
       {"返回类型：逻辑型,请使用V8或浏览器运行，如果返回了结果，请点击处理假！", "计算结果：真【温馨提示--->>请点击按钮 处理假 】"},
       "真",
       false},
      {"day()", {"返回类型：日期型"}, nullptr, false},
      {"nothing()", {"返回类型：空", "该类型结果此版本不支持"}, "", false},
      {"nums()", {"返回类型：数值型数组"}, nullptr, true},
      {"strs()", {"返回类型：文本型数组"}, nullptr, true},
      {"mixed()", {"返回类型：变体型类型"}, nullptr, true},
      {"obj()", {"返回类型：对象型"}, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The log and the prompt count are reset so that each case is judged on its own output.
    b.log.clear();
    b.asked = 0;
    b.wb.call = c.call;
    EXPECT_TRUE(run_system(b.wb));
    // The expected count is the head lines plus the timing line and the result line.
    ASSERT_EQ(b.log.size(), c.head.size() + 2);
    for (size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(b.log[i], c.head[i]);
    EXPECT_TRUE(starts_with(b.log[c.head.size()], "系统计算耗时：")) << b.log[c.head.size()];
    EXPECT_TRUE(b.log[c.head.size()].size() > 3 && b.log[c.head.size()].substr(b.log[c.head.size()].size() - 3) == " ms");
    if (c.result) EXPECT_EQ(b.log.back(), std::string("系统计算结果：") + c.result);
    else EXPECT_TRUE(starts_with(b.log.back(), "系统计算结果："));
    // b.asked counts viewer prompts, and only the array and object cases expect one.
    EXPECT_EQ(b.asked, c.viewer ? 1 : 0);
  }
}

// With b.answer true the prompt is accepted. The object goes to the viewer with its members in
// declaration order, and the function member keeps the Function kind.
TEST(RunSystem, ObjectViewerGetsTheObjectOnYes) {
  Bench b("function obj(){return {alpha:1, beta:function(){}};}");
  ASSERT_TRUE(load_script(b.wb));
  b.wb.call = "obj()";
  b.answer = true;
  EXPECT_TRUE(run_system(b.wb));
  ASSERT_EQ(b.viewed.size(), 1u);
  const auto& m = b.viewed[0].members;
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].name, "alpha");
  EXPECT_EQ(m[0].text, "1");
  EXPECT_EQ(m[1].kind, script::ValueKind::Function);
}

// n starts at 0 and tick runs four times, so the shown result is 4. A call with side effects
// therefore takes effect four times per run.
TEST(RunSystem, EvaluatesTheCallFourTimesAndShowsTheFourth) {
  Bench b("var n = 0;\nfunction tick(){ n = n + 1; return n; }");
  ASSERT_TRUE(load_script(b.wb));
  b.wb.call = "tick()";
  EXPECT_TRUE(run_system(b.wb));
  EXPECT_EQ(b.log.back(), "系统计算结果：4");
}

TEST(RunSystem, NameRepeatedInsideTheArgumentsStillRuns) {
  // The name occurs again inside the arguments; the error test must still evaluate the whole call.
  Bench b("function f(a, b){ return a + b; }");
  ASSERT_TRUE(load_script(b.wb));
  b.wb.call = "f('f', 'x')";
  EXPECT_TRUE(run_system(b.wb));
  EXPECT_EQ(b.log.back(), "系统计算结果：fx");
}

TEST(RunSystem, ErrorIsReportedAndItsLineSelected) {
  Bench b("function f(){\n  return missing.x;\n}");
  ASSERT_TRUE(load_script(b.wb));
  b.log.clear();
  b.wb.call = "f()";
  EXPECT_FALSE(run_system(b.wb));
  ASSERT_EQ(b.log.size(), 4u);
  EXPECT_TRUE(starts_with(b.log[1], "发生错误：错误号=")) << b.log[1];
  EXPECT_TRUE(starts_with(b.log[2], "错误位置：2行")) << b.log[2];
  EXPECT_EQ(b.log[3], "错误描述：：'missing' 未定义");
  EXPECT_EQ(b.editor.text().substr(b.editor.selection_start(), b.editor.selection_end() - b.editor.selection_start()),
            "  return missing.x;\n");
}

// window is missing only when f runs, so run_system puts window={} in front of the script, reloads
// and runs again. window.name is then undefined, so f returns 2.
TEST(RunSystem, AutoDeclareRepairsAnUndefinedWindowAndRunsAgain) {
  Bench b("function f(){ return window.name ? 1 : 2; }");
  b.wb.options.auto_declare = true;
  ASSERT_TRUE(load_script(b.wb));
  b.wb.call = "f()";
  EXPECT_TRUE(run_system(b.wb));
  EXPECT_TRUE(starts_with(b.text(), "window={};function f()")) << b.text();
  EXPECT_EQ(b.log.back(), "系统计算结果：2");
}

// The 300 ms limit is set before loading. The interrupted call fails, and the next call on the
// same engine returns 5.
TEST(RunSystem, RunawayLoopIsInterruptedByTheTimeLimit) {
  Bench b("function spin(){ while (true) {} }\nfunction ok(){ return 5; }");
  b.wb.options.time_limit_ms = 300;
  ASSERT_TRUE(load_script(b.wb));
  b.wb.call = "spin()";
  EXPECT_FALSE(run_system(b.wb));
  // The engine stays usable afterwards.
  b.wb.call = "ok()";
  EXPECT_TRUE(run_system(b.wb));
  EXPECT_EQ(b.log.back(), "系统计算结果：5");
}

// An empty call, or an empty tab, makes run_system return true without logging anything.
TEST(RunSystem, NothingHappensWithoutCallOrScript) {
  Bench b("function f(){return 1;}");
  b.wb.call = "";
  EXPECT_TRUE(run_system(b.wb));
  b.set("");
  b.wb.call = "f()";
  EXPECT_TRUE(run_system(b.wb));
  EXPECT_TRUE(b.log.empty());
}

// The page is written as Js_Test.html under data_dir and handed to open_page. It is UTF-8, embeds
// the script unchanged, assigns the call's value to content, shows the expression and keeps no
// template placeholder.
TEST(RunBrowser, WritesAUtf8PageWithScriptAndCall) {
  Bench b("function hello(){ return '你好'; }");
  b.wb.call = "hello()";
  b.wb.data_dir = testing::TempDir();
  std::string opened;
  b.wb.hooks.open_page = [&](const std::string& p) {
    opened = p;
    return true;
  };
  EXPECT_TRUE(run_browser(b.wb));
  ASSERT_EQ(opened, b.wb.data_dir + "Js_Test.html");
  std::ifstream in(opened, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string page = ss.str();
  EXPECT_TRUE(starts_with(page, "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n    <meta charset=\"utf-8\">\r\n"));
  EXPECT_NE(page.find("function hello(){ return '你好'; }"), std::string::npos);  // UTF-8 bytes
  EXPECT_NE(page.find("var content =hello();"), std::string::npos);
  EXPECT_NE(page.find("表达式：hello() "), std::string::npos);
  EXPECT_NE(page.find("bootstrap/dist/css/bootstrap.min.css"), std::string::npos);
  EXPECT_EQ(page.find("{js代码}"), std::string::npos);

  // A page that cannot be written is not opened.
  opened.clear();
  // The directory does not exist, so writing fails and open_page is never called.
  b.wb.data_dir = "/nonexistent-dir-for-moheng/";
  run_browser(b.wb);
  EXPECT_TRUE(opened.empty());
}

// With true, only whole words match: "ab" at 0, then "ab" at 7, skipping the one inside "abc".
// Past the last match the selection is emptied at 0 and pos returns to 0. An empty or absent word
// also gives an empty selection at 0.
TEST(FindNext, WalksMatchesAndWrapsToTheTop) {
  TextBuffer ed(g("ab abc ab x"));
  int pos = 0;
  find_next(ed, "ab", true, pos);
  EXPECT_EQ(ed.selection_start(), 0);
  EXPECT_EQ(ed.selection_end(), 2);
  find_next(ed, "ab", true, pos);  // "abc" is not the whole word
  EXPECT_EQ(ed.selection_start(), 7);
  find_next(ed, "ab", true, pos);  // no more: empty at 0, next search from the top
  EXPECT_EQ(ed.selection_start(), 0);
  EXPECT_EQ(ed.selection_end(), 0);
  EXPECT_EQ(pos, 0);
  for (const char* what : {"", "zzz"}) {
    find_next(ed, what, true, pos);
    EXPECT_EQ(ed.selection_start(), 0);
    EXPECT_EQ(ed.selection_end(), 0);
  }
}

}  // namespace
