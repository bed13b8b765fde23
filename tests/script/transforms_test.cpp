// The tool-strip transforms: pack/unpack, JSFuck through V8, handle-false.
#include <gtest/gtest.h>

#include <fstream>

#include "script/transforms.h"
#include "support.h"

using namespace script;
using script_test::Bench;
using script_test::g;

namespace {

// The script carries escaped quotes and a \n so the round trip checks that quoting survives
// packing; dropping the leading eval turns the packed text into an expression whose value is the
// source rather than a run of it.
TEST(Transforms, PackedScriptKeepsTheClassicDecoderAndEvaluatesBack) {
  const Text script = "function enc(a,b){return a+b+'x\\n'+\"q'\"}var t=enc(1,2);";
  const Text packed = run_library(packer_library(), "encode", script);
  ASSERT_EQ(packed.rfind("eval(function(p,a,c,k,e,r){", 0), 0u) << packed;
  ScriptEngine engine;
  EXPECT_EQ(engine.eval(strip_packer_eval(packed)), script);
}

// Only the outer eval call is removed: the payload's own words "0 eval" and "x|eval" stay as they
// were.
TEST(Transforms, StripPackerEvalKeepsEvalInThePayload) {
  const Text t = "eval(function(p, a, c, k, e, r) {}('0 eval', 62, 2, 'x|eval'.split('|'), 0, {}))";
  EXPECT_EQ(strip_packer_eval(t), "(function(p, a, c, k, e, r) {}('0 eval', 62, 2, 'x|eval'.split('|'), 0, {}))");
}

// The loop is matched in the layout the formatter gives it, with a line break and indent after
// while (c--); a one-line loop without the RegExp replace is not matched and gives npos.
TEST(Transforms, UnpackLoopIsFoundInTheFormattedLayout) {
  const Text formatted =
      "    while (c--)\n        if (k[c]) p = p.replace(new RegExp('\\\\b' + e(c) + '\\\\b', 'g'), k[c]);\n";
  EXPECT_NE(find_unpack_loop(formatted), Text::npos);
  EXPECT_EQ(find_unpack_loop("while (c--) if (k[c]) p = p;"), Text::npos);
}

TEST(Transforms, PackThenUnpackGivesTheFormattedScriptBack) {
  const std::string source =
      "// a comment the packer drops\nfunction sign(a, b) {\n  var s = a + '|' + b; /* inline */\n  return s.length;\n}\n"
      "var evalText = 'eval';\n";
  Bench b(source);
  // Unpacking does not give back the original text: comments are dropped and the layout is the
  // formatter's, so the expected text is beautify(minify(source)).
  eval_pack(b.wb);
  ASSERT_EQ(b.text().rfind("eval(function(p,a,c,k,e,r)", 0), 0u) << b.text();
  EXPECT_EQ(b.log.back(), "代码加密成功 注：Eaval加密最多支持6层");
  eval_unpack(b.wb);
  EXPECT_EQ(b.log.back(), "代码解密成功 注：变量名称无法还原");
  // The payload's own "eval" survives.
  EXPECT_EQ(b.editor.text(), beautify(minify(codec::gbk(source))));

  // Packed twice unpacks fully as well.
  Bench twice(source);
  // Two packs need a single unpack to take off both layers.
  eval_pack(twice.wb);
  eval_pack(twice.wb);
  eval_unpack(twice.wb);
  EXPECT_EQ(twice.editor.text(), beautify(minify(codec::gbk(source))));
}

TEST(Transforms, CompressDropsCommentsAndFailureKeepsTheScript) {
  Bench b("// note\nvar a = 1;   /* x */\nvar b = 2;");
  compress_script(b.wb);
  EXPECT_EQ(b.text().find("note"), std::string::npos);
  EXPECT_EQ(b.text().find("/*"), std::string::npos);
  EXPECT_NE(b.text().find("var a=1;"), std::string::npos) << b.text();
  // An unterminated string makes the compression fail; the text stays and exactly one log line
  // reports it.
  Bench bad("var s = 'unterminated");
  compress_script(bad.wb);
  EXPECT_EQ(bad.text(), "var s = 'unterminated");
  EXPECT_EQ(bad.log.size(), 1u);
}

TEST(Transforms, ATimeLimitReachedOrAStopIsSaidAndTheScriptKept) {
  std::string big;
  // About 20000 functions make the work outlast a 1 ms limit; the stop is requested before any
  // operation starts.
  for (int i = 0; i < 20000; ++i) big += "function f" + std::to_string(i) + "(a){if(a){return a+1}else{return 2}}\n";
  StopSignal stopped;
  stopped.request();
  for (auto* op : {format_script, compress_script, eval_pack}) {
    Bench b(big);
    b.wb.options.time_limit_ms = 1;
    op(b.wb);
    EXPECT_EQ(b.text(), big);
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_NE(b.log[0].find("已达到 1 毫秒的时间限制"), std::string::npos) << b.log[0];
    // A time limit must not be reported as an unclosed construct in the script.
    EXPECT_EQ(b.log[0].find("未闭合"), std::string::npos) << b.log[0];

    Bench s(big);
    s.wb.stop = &stopped;
    op(s.wb);
    EXPECT_EQ(s.text(), big);
    ASSERT_EQ(s.log.size(), 1u);
    EXPECT_NE(s.log[0].find("（已停止）"), std::string::npos) << s.log[0];
  }
  // Unpacking may log more than one line, so each of its lines is checked for the time limit.
  Bench unpack(big);
  unpack.wb.options.time_limit_ms = 1;
  eval_unpack(unpack.wb);
  ASSERT_FALSE(unpack.log.empty());
  for (const std::string& line : unpack.log) {
    EXPECT_NE(line.find("时间限制"), std::string::npos) << line;
    EXPECT_EQ(line.find("未闭合"), std::string::npos) << line;
  }
}

TEST(Transforms, HandleFalseAliasesWindowFunctionsThenLoadsAndRuns) {
  Bench b("window = this;\n(function () { window.sign = function(a) { return false; }; })();");
  handle_false(b.wb);
  // Each window.X assignment gets an X = window.X alias appended after a CRLF, so the loader lists
  // sign as a plain function.
  EXPECT_NE(b.text().find("\r\nsign = window.sign;"), std::string::npos) << b.text();
  ASSERT_FALSE(b.wb.functions.empty());
  EXPECT_EQ(b.log.front(), "状态：加载成功");

  // Without window assignments nothing is appended; the script is still loaded.
  Bench plain("function f() { return 2; }");
  plain.wb.call = "f()";
  handle_false(plain.wb);
  // The script comes back formatted, and because a call is set the loaded script is also run and
  // its result logged.
  EXPECT_EQ(plain.text(), "function f() {\n    return 2;\n}");
  EXPECT_EQ(plain.log.back(), "系统计算结果：2");
}

// A single V8 host, read from the plugin file, is started once and shared by every test in the
// suite; SetUp asserts it is ready so that a missing node fails each test.
class JsFuckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(V8HOST_PLUGIN_PATH, std::ios::binary);
    host_ = new V8Host(Bytes((std::istreambuf_iterator<char>(in)), {}));
    host_->initialize();
  }
  static void TearDownTestSuite() { delete host_; }
  void SetUp() override {
    // node is required everywhere (scripts/setup installs it): without it these fail, never skip.
    ASSERT_TRUE(host_->ready()) << "the V8 host did not start: is node installed?";
  }
  static V8Host* host_;
};
V8Host* JsFuckTest::host_ = nullptr;

TEST_F(JsFuckTest, DecodesASampleAndShowsTheFailingDecodedCode) {
  // "false"[0] + "false"[1] + "true"[0] + "true"[1]: "fatr".
  Bench b("(![]+[])[+[]]+(![]+[])[+!+[]]+(!![]+[])[+[]]+(!![]+[])[+!+[]]");
  b.wb.v8 = host_;
  EXPECT_TRUE(jsfuck_decode(b.wb));
  EXPECT_EQ(b.text(), "fatr");
  EXPECT_EQ(b.log.back().rfind("JsFuck解密耗时：", 0), 0u);

  // A decoded program that needs a browser object fails; its code is what remains.
  Bench c("[][\"filter\"][\"constructor\"](\"return window.location\")()");
  c.wb.v8 = host_;
  EXPECT_TRUE(jsfuck_decode(c.wb));
  EXPECT_EQ(c.text(), "return window.location");

  // A decoded value that says "错误" is still the decoded value.
  Bench d("\"解码错误\"");
  d.wb.v8 = host_;
  EXPECT_TRUE(jsfuck_decode(d.wb));
  EXPECT_EQ(d.text(), "解码错误");

  Bench none("(![]+[])");
  // No host is set in this bench's workbench, so decoding returns false at once.
  EXPECT_FALSE(jsfuck_decode(none.wb));  // no V8: logged, text kept
  EXPECT_EQ(none.text(), "(![]+[])");

  // Nothing decoded (here a stop ended the run): the code stays and the log says why.
  Bench stopped("(![]+[])[+[]]");
  stopped.wb.v8 = host_;
  StopSignal stop;
  // The stop is requested before decoding begins, so nothing is decoded and the log gives the stop
  // as the reason.
  stop.request();
  stopped.wb.stop = &stop;
  EXPECT_FALSE(jsfuck_decode(stopped.wb));
  EXPECT_EQ(stopped.text(), "(![]+[])[+[]]");
  EXPECT_EQ(stopped.log.back().rfind("提示：Jsfuck解密失败，代码未改变（运行已被停止", 0), 0u) << stopped.log.back();
}

}  // namespace
