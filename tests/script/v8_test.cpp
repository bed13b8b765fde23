// The V8 plug-in mapped from its image and driven through the host, with a real node child.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "codec/text_ops.h"
#include "support.h"

using namespace script;
using script_test::Bench;
using script_test::g;

namespace {

// Reads the whole plug-in file named by the build path into bytes. A missing file gives an empty
// image, and an empty image leaves the host not loaded.
Bytes plugin_image() {
  std::ifstream in(V8HOST_PLUGIN_PATH, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// One host is shared by every test in the suite. It is created and initialized before the first
// test and uninitialized and deleted after the last, so settings such as the time limit carry over
// from one test to the next.
class V8Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host_ = new V8Host(plugin_image());
    host_->initialize();
  }
  static void TearDownTestSuite() {
    host_->uninitialize();
    delete host_;
  }
  void SetUp() override {
    // node is required everywhere (scripts/setup installs it): without it these fail, never skip.
    ASSERT_TRUE(host_->ready()) << "the V8 host did not start: is node installed?";
  }
  static V8Host* host_;
};
V8Host* V8Test::host_ = nullptr;

// The call runs against the whole loaded script, so enc is visible to it. run_v8 logs exactly two
// lines, a timing line and then the result line, and the Chinese text comes through unchanged.
TEST_F(V8Test, RunsTheCallAgainstTheWholeScript) {
  Bench b("function enc(a, b) { return a + '-' + b + '-' + '你好'; }");
  b.wb.v8 = host_;
  b.wb.call = "enc('1','2')";
  EXPECT_TRUE(run_v8(b.wb));
  ASSERT_EQ(b.log.size(), 2u);
  EXPECT_EQ(b.log[0].rfind("V8计算耗时：", 0), 0u);
  EXPECT_EQ(b.log[1], "V8计算结果：1-2-你好");
}

TEST_F(V8Test, AValueThatSaysErrorIsAValue) {
  // Only an exception the script raised is an error; the text of a value decides nothing.
  Bench b("function f() { return 'V8运行出现错误\\r\\n3\\r\\n计算错误'; }");
  b.wb.v8 = host_;
  b.wb.call = "f()";
  EXPECT_TRUE(run_v8(b.wb));
  ASSERT_EQ(b.log.size(), 2u);
  EXPECT_EQ(b.log[1], "V8计算结果：V8运行出现错误\r\n3\r\n计算错误");
  // failed starts as true so that the check below proves execute clears it on success rather than
  // just leaving it alone.
  bool failed = true;
  EXPECT_EQ(host_->execute("", g("'错误'"), false, &failed), g("错误"));
  EXPECT_FALSE(failed);
  // Reading a property of null throws inside the script, and only that sets the failure flag.
  host_->execute("", "null.x", false, &failed);
  EXPECT_TRUE(failed);
}

// Only the plain language built-ins are present: require and process are undefined while Math is
// an object.
TEST_F(V8Test, ContextHasNeitherRequireNorProcess) {
  EXPECT_EQ(host_->execute("", "typeof require + ',' + typeof process + ',' + typeof Math", false),
            "undefined,undefined,object");
  // Even a script that escapes the context cannot write files or start programs.
  const Text escape =
      "function w(){ var p = this.constructor.constructor('return process')();"
      " p.binding ? 0 : 0; try { p.getBuiltinModule('fs').writeFileSync('/tmp/moheng-v8-escape', 'x'); return 'wrote'; }"
      " catch (e) { return 'denied'; } }";
  // The script reaches the Function constructor through this to get process. The test checks both
  // that the returned text is not the success text and that the probe file does not exist
  // afterwards.
  const Text r = host_->execute(escape, "w()", false);
  EXPECT_NE(r, "wrote");
  std::ifstream probe("/tmp/moheng-v8-escape");
  EXPECT_FALSE(probe.good());
}

// The error text splits on CRLF into at least eight lines. The second is the faulting line number,
// the fifth holds the description, and the eighth is the source line with its indentation kept.
TEST_F(V8Test, ErrorTextCarriesLineDescriptionAndSource) {
  const Text s = host_->execute("var a = 1;\nfunction f() {\n  return window.x;\n}", "f()", false);
  const auto lines = codec::split(s, "\r\n");
  ASSERT_GE(lines.size(), 8u);
  EXPECT_NE(s.find(g("错误")), Text::npos);
  EXPECT_EQ(lines[1], "3");
  EXPECT_NE(lines[4].find("window is not defined"), Text::npos) << lines[4];
  EXPECT_EQ(lines[7], "  return window.x;");

  // Through run_v8 the same fault logs three lines: description, line, and code with the leading
  // spaces trimmed. The editor selection covers the full source line, with its indentation and
  // newline.
  Bench b("var a = 1;\nfunction f() {\n  return window.x;\n}");
  b.wb.v8 = host_;
  b.wb.call = "f()";
  EXPECT_FALSE(run_v8(b.wb));
  ASSERT_EQ(b.log.size(), 3u);
  EXPECT_EQ(b.log[0].rfind("错误描述：ReferenceError", 0), 0u) << b.log[0];
  EXPECT_EQ(b.log[1], "错误位置：3行");
  EXPECT_EQ(b.log[2], "错误代码：return window.x;");
  EXPECT_EQ(b.editor.text().substr(b.editor.selection_start(), b.editor.selection_end() - b.editor.selection_start()),
            "  return window.x;\n");
}

// A 300 ms limit ends the endless loop with error text. The limit is set back to 10 s before the
// next call because later tests use the same host.
TEST_F(V8Test, RunawayLoopIsEndedAndTheHostKeepsWorking) {
  host_->set_time_limit_ms(300);
  const Text s = host_->execute("function spin(){ while(true){} }", "spin()", false);
  EXPECT_NE(s.find(g("错误")), Text::npos);
  host_->set_time_limit_ms(10000);
  EXPECT_EQ(host_->execute("function f(){return 6*7;}", "f()", false), "42");
}

// The stopper thread is not ordered against execute, so the stop may come before or during the
// run. Either way the run fails with the stopped message.
TEST_F(V8Test, AStopEndsTheRunsChildAndLaterRunsAreNotAffected) {
  StopSignal stop;
  std::thread stopper([&] { stop.request(); });
  bool failed = false;
  const Text s = host_->execute("function spin(){ while(true){} }", "spin()", false, &failed, &stop);
  stopper.join();
  EXPECT_TRUE(failed);
  EXPECT_NE(s.find(g("运行已被停止")), Text::npos) << codec::utf8(s);
  // A stop belongs to its run: the next run without the signal, and with it reset, both complete.
  EXPECT_EQ(host_->execute("function f(){return 6*7;}", "f()", false), "42");
  stop.reset();
  EXPECT_EQ(host_->execute("function f(){return 6*7;}", "f()", false, nullptr, &stop), "42");
}

// Joining 5000 empty slots gives 4999 x characters. With the last argument false the result is cut
// to 1023 characters; with it true all 4999 come back.
TEST_F(V8Test, ResultIsCutToTheBuffer) {
  const Text big = host_->execute("", "new Array(5000).join('x')", false);
  EXPECT_EQ(big.size(), 1023u);
  EXPECT_EQ(host_->execute("", "new Array(5000).join('x')", true).size(), 4999u);
}

// An empty image leaves the host unloaded. initialize does not make it ready, execute returns
// empty text, and run_v8 fails after logging a single line.
TEST(V8Host, WithoutAnImageNothingIsCalled) {
  V8Host none{Bytes{}};
  EXPECT_FALSE(none.loaded());
  none.initialize();
  EXPECT_FALSE(none.ready());
  EXPECT_EQ(none.execute("1", "1", false), "");
  Bench b("function f(){return 1;}");
  b.wb.v8 = &none;
  b.wb.call = "f()";
  EXPECT_FALSE(run_v8(b.wb));
  EXPECT_EQ(b.log.size(), 1u);
}

// The environment variable is read while the host is built, so setting it to a missing path just
// before construction is enough to keep the host from loading. Removing it right after keeps it
// from reaching other tests.
TEST(V8Host, WithoutNodeTheHostIsNotLoaded) {
  setenv("MOHENG_NODE", "/nonexistent/node", 1);
  V8Host h(plugin_image());
  unsetenv("MOHENG_NODE");
  EXPECT_FALSE(h.loaded());
}

}  // namespace
