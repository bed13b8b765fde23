/*
 * Drives ScriptEngine directly. Scripts are loaded with execute_statement, whose declarations
 * persist, and are then called through run, eval and eval_typed. Each call fills the record that
 * error() and last_error() report, and a later successful call clears it. The tests cover how
 * values become GBK text, how typed values and their nested members are captured, and the
 * procedure list. They also cover the three ways a call is ended: a time limit, a StopSignal set
 * from another thread, and a memory limit, each followed by proof that the same engine serves
 * again.
 */
#include "script/script_engine.h"

#include <gtest/gtest.h>

#include <thread>

#include "codec/qt_text.h"
#include "script/stop_signal.h"

using codec::gbk;
using script::ScriptEngine;
using script::ValueKind;

// run passes its arguments as strings and drops trailing empty ones, so enc with one argument sees
// a length of 1 and b as undefined. Through eval, the number 2 is passed as it is.
TEST(ScriptEngine, DeclarationsStayAndRunTakesTextArguments) {
  ScriptEngine e;
  ASSERT_TRUE(e.execute_statement(gbk("function enc(a, b) { return a + '|' + b + '|' + arguments.length; }\n"
                                      "function now() { return '中文'; }")));
  EXPECT_EQ(e.run("enc", "x", "y"), "x|y|2");
  EXPECT_EQ(e.run("enc", "x"), "x|undefined|1");  // trailing empty arguments are not passed
  EXPECT_EQ(e.run("now"), gbk("中文"));
  EXPECT_EQ(e.eval("enc('1', 2)"), "1|2|2");
  EXPECT_EQ(e.error().number, "0");
  EXPECT_EQ(e.last_error(), "");
}

// true becomes -1 and false 0, undefined and null become empty, and arrays are joined with commas.
// A string is cut at an embedded NUL, and non-ASCII characters come back as GBK bytes.
TEST(ScriptEngine, ValuesAsText) {
  ScriptEngine e;
  struct Case { const char* expr; const char* text; };
  const Case cases[] = {
      {"1+1", "2"}, {"0.5", "0.5"}, {"true", "-1"}, {"1>2", "0"}, {"undefined", ""}, {"null", ""},
      {"[1,2,3]", "1,2,3"}, {"'a\\0b'", "a"}, {"'\\u4e2d'", "\xD6\xD0"},
  };
  for (const auto& c : cases) EXPECT_EQ(e.eval(c.expr), c.text) << c.expr;
}

// A missing name fails with the host wording and the line within the script where it was used,
// while eval returns empty text.
TEST(ScriptEngine, UndefinedIdentifierUsesTheHostWording) {
  ScriptEngine e;
  ASSERT_TRUE(e.execute_statement("function f() {\n  return navigator.userAgent;\n}"));
  EXPECT_EQ(e.eval("f()"), "");
  const auto err = e.error();
  EXPECT_NE(err.number, "0");
  EXPECT_EQ(err.description, gbk("'navigator' 未定义"));
  EXPECT_EQ(err.line, "2");
  EXPECT_NE(e.last_error(), "");
  // The next successful call clears the pending error.
  EXPECT_EQ(e.eval("1"), "1");
  EXPECT_EQ(e.error().number, "0");

  // The same wording is used for a failed load and for run on a function that does not exist.
  EXPECT_FALSE(e.execute_statement("var a = window.x;"));
  EXPECT_EQ(e.error().description, gbk("'window' 未定义"));
  EXPECT_EQ(e.run("nosuch"), "");
  EXPECT_EQ(e.error().description, gbk("'nosuch' 未定义"));
}

TEST(ScriptEngine, SyntaxAndThrownErrorsKeepTheEngineMessage) {
  ScriptEngine e;
  EXPECT_FALSE(e.execute_statement("var ok = 1;\n\nvar x = ;"));
  auto err = e.error();
  EXPECT_EQ(err.line, "3");
  EXPECT_NE(err.column, "0");
  EXPECT_NE(err.number, "0");
  EXPECT_FALSE(err.description.empty());

  ASSERT_TRUE(e.execute_statement("function t(){ throw 'boom'; }\nfunction u(){ throw new TypeError('bad'); }"));
  EXPECT_EQ(e.run("t"), "");
  EXPECT_EQ(e.error().description, "boom");
  EXPECT_EQ(e.run("u"), "");
  EXPECT_EQ(e.error().description, "bad");
  // A function that returns an Error object without throwing succeeds.
  EXPECT_EQ(e.eval("new Error('x').message"), "x");
  EXPECT_EQ(e.error().number, "0");
}

// Only script-defined functions are listed: named declarations and functions assigned to
// variables, in declaration order across separate execute_statement calls. reset removes them all
// from both the list and the engine.
TEST(ScriptEngine, ProceduresAreTheLoadedFunctionsInDeclarationOrder) {
  ScriptEngine e;
  EXPECT_TRUE(e.procedures().empty());  // never the built-ins
  ASSERT_TRUE(e.execute_statement("var n = 1;\nfunction zeta(a, b, c) {}\nfunction alpha() {}\n"
                                  "var assigned = function (x) {};\nfunction escape(s) { return s; }"));
  ASSERT_TRUE(e.execute_statement("function later(p) {}"));
  const auto procs = e.procedures();
  std::vector<std::pair<Text, int>> got;
  for (const auto& p : procs) got.emplace_back(p.name, p.num_args);
  // A built-in the script replaced counts as the script's own.
  const std::vector<std::pair<Text, int>> want = {{"zeta", 3}, {"alpha", 0}, {"assigned", 1}, {"escape", 1},
                                                  {"later", 1}};
  EXPECT_EQ(got, want);

  e.reset();
  EXPECT_TRUE(e.procedures().empty());
  EXPECT_EQ(e.eval("typeof zeta"), "undefined");
}

// For arrays, array_element_kind names the shared element type and stays empty when the elements
// differ.
TEST(ScriptEngine, TypedEvaluation) {
  ScriptEngine e;
  struct Case { const char* expr; ValueKind kind; const char* element; };
  const Case cases[] = {
      {"undefined", ValueKind::Empty, ""},   {"null", ValueKind::Null, ""},
      {"1.5", ValueKind::Number, ""},        {"'s'", ValueKind::String, ""},
      {"false", ValueKind::Boolean, ""},     {"new Date(0)", ValueKind::Date, ""},
      {"new Error('e')", ValueKind::Error, ""}, {"[1,2]", ValueKind::Array, "Number"},
      {"['a','b']", ValueKind::Array, "String"}, {"[1,'b']", ValueKind::Array, ""},
      {"({a:1})", ValueKind::Object, ""},    {"(function(){})", ValueKind::Function, ""},
  };
  for (const auto& c : cases) {
    const auto v = e.eval_typed(c.expr);
    EXPECT_EQ(v.kind, c.kind) << c.expr;
    EXPECT_EQ(v.array_element_kind, c.element) << c.expr;
  }
  // Object members keep declaration order, and function members are listed with the Function kind.
  const auto obj = e.eval_typed("({a: 1, f: function () {}})");
  ASSERT_EQ(obj.members.size(), 2u);
  EXPECT_EQ(obj.members[0].name, "a");
  EXPECT_EQ(obj.members[1].kind, ValueKind::Function);
  // An undefined name gives the Empty kind and sets the same error as eval.
  EXPECT_EQ(e.eval_typed("nosuch").kind, ValueKind::Empty);
  EXPECT_EQ(e.error().description, gbk("'nosuch' 未定义"));
}

// Member text differs from eval's text: false, undefined and null are spelled out. Array elements
// are members named by their index. A self reference is marked cycle and is not descended into.
TEST(ScriptEngine, MembersCarryTheirValuesNestedBoundedAndCycleSafe) {
  ScriptEngine e;
  const auto v = e.eval_typed(gbk(
      "var o = {s: '文', n: 1.5, b: false, u: undefined, z: null, a: [1, {k: 'v'}], d: {e: {f: {g: {h: 1}}}}};"
      "o.self = o; o"));
  // Finds a member by name. A missing name records a failure and returns a shared empty Member, so
  // the chained lookups that follow still have something to read.
  auto member = [](const std::vector<script::Member>& ms, const char* name) -> const script::Member& {
    for (const auto& m : ms)
      if (m.name == name) return m;
    static const script::Member none;
    ADD_FAILURE() << name;
    return none;
  };
  struct Case {
    const char* name;
    ValueKind kind;
    const char* text;
  };
  const Case scalars[] = {{"s", ValueKind::String, "文"}, {"n", ValueKind::Number, "1.5"},
                          {"b", ValueKind::Boolean, "false"}, {"u", ValueKind::Empty, "undefined"},
                          {"z", ValueKind::Null, "null"}};
  for (const Case& c : scalars) {
    EXPECT_EQ(member(v.members, c.name).kind, c.kind) << c.name;
    EXPECT_EQ(member(v.members, c.name).text, gbk(c.text)) << c.name;
  }
  const auto& a = member(v.members, "a");
  EXPECT_EQ(a.kind, ValueKind::Array);
  EXPECT_EQ(member(member(a.members, "1").members, "k").text, "v");
  EXPECT_TRUE(member(v.members, "self").cycle);
  EXPECT_TRUE(member(v.members, "self").members.empty());
  // Four levels are taken; the fifth is marked as not taken.
  const auto& f = member(member(member(v.members, "d").members, "e").members, "f");
  EXPECT_TRUE(member(f.members, "g").cut);
  EXPECT_FALSE(v.cut);

  // 6000 properties exceed kMemberBudget, so the member list stops at exactly that many and the
  // value is marked cut.
  const auto wide = e.eval_typed("var w = {}; for (var i = 0; i < 6000; i++) w['p' + i] = i; w");
  EXPECT_TRUE(wide.cut);
  EXPECT_EQ(wide.members.size(), static_cast<size_t>(script::kMemberBudget));
}

// Both a function called through run and a loop given to eval are ended by the 200 ms limit, with
// a description containing the abort wording. The run on the built-in String shows built-ins still
// work afterwards.
TEST(ScriptEngine, TimeLimitStopsARunawayScript) {
  ScriptEngine e;
  e.set_time_limit_ms(200);
  ASSERT_TRUE(e.execute_statement("function spin() { for (;;) {} }"));
  EXPECT_EQ(e.run("spin"), "");
  EXPECT_NE(e.error().number, "0");
  EXPECT_NE(e.error().description.find(gbk("中止")), Text::npos);
  EXPECT_EQ(e.eval("while (true) {}"), "");
  EXPECT_NE(e.error().description.find(gbk("中止")), Text::npos);
  // The engine is usable again afterwards.
  EXPECT_EQ(e.eval("6*7"), "42");
  EXPECT_EQ(e.run("String", "ok"), "ok");
}

// Requested from another thread before or while the call runs: either way the call ends, and the
// engine serves again once the signal is reset.
TEST(ScriptEngine, AStopRequestEndsTheCallUntilTheSignalIsReset) {
  ScriptEngine e;
  script::StopSignal stop;
  e.set_stop_signal(&stop);
  // Ten minutes keeps the time limit from ending the loop, so only the stop signal can end it.
  e.set_time_limit_ms(600000);
  ASSERT_TRUE(e.execute_statement("function spin() { for (;;) {} }"));
  std::thread stopper([&] { stop.request(); });
  EXPECT_EQ(e.run("spin"), "");
  stopper.join();
  // last_stop tells a stop request apart from the other ways a call ends.
  EXPECT_EQ(e.last_stop(), script::StopReason::Stopped);
  EXPECT_EQ(e.error().description, gbk("脚本已被停止运行"));
  EXPECT_EQ(e.eval("while (true) {}"), "");  // still requested: the next call ends at once
  stop.reset();
  EXPECT_EQ(e.eval("6*7"), "42");
}

TEST(ScriptEngine, MemoryLimitStopsAScriptThatKeepsGrowing) {
  // The engine has no heap limit of its own; each of these reached gigabytes within seconds.
  const char* growing[] = {
      "var s = ''; while (true) s += 'abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij' + s.length;",
      "var s = 'x'; while (true) s = s + s + 'y';",
  };
  // Each script gets a new engine with a 64 MB limit.
  for (const char* code : growing) {
    ScriptEngine e;
    e.set_memory_limit_mb(64);
    // Far above what 64 MB takes to fill, so that a missed memory limit shows as the time message.
    e.set_time_limit_ms(60000);
    EXPECT_FALSE(e.execute_statement(code)) << code;
    EXPECT_EQ(e.last_stop(), script::StopReason::MemoryLimit) << code;
    EXPECT_EQ(e.error().description, gbk("脚本占用内存超过 64 MB，已被中止")) << code;
    // After the memory stop, the same engine evaluates again and last_stop is back to None.
    EXPECT_EQ(e.eval("6*7"), "42");
    EXPECT_EQ(e.last_stop(), script::StopReason::None);
  }
}
