// Layered deobfuscation over samples generated when the tests run: every packer variant by the
// generator the tests carry, JJencode and AAencode by encoders written from their form, and string
// arrays by javascript-obfuscator at its presets. Each must come back to the source it hid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script/deobfuscate.h"
#include "script/js_scan.h"
#include "script/transforms.h"
#include "support.h"

using namespace script;
using script_test::Bench;

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trim_end(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

Bytes plugin_image() {
  std::ifstream in(V8HOST_PLUGIN_PATH, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

class Deobfuscation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("moheng_obfuscated_" + std::to_string(::getpid())));
    const std::string cmd = std::string(MOHENG_NODE) + " " + SAMPLES_SCRIPT + " " + MOHENG_NODE_MODULES + " " + dir_->string();
    generated_ = std::system(cmd.c_str()) == 0;
    host_ = new V8Host(plugin_image());
    host_->initialize();
  }
  static void TearDownTestSuite() {
    host_->uninitialize();
    delete host_;
    std::error_code ignored;
    fs::remove_all(*dir_, ignored);
    delete dir_;
  }
  void SetUp() override {
    ASSERT_TRUE(generated_) << "the sample generator failed (node, javascript-obfuscator)";
    ASSERT_TRUE(host_->ready()) << "the V8 host did not start: is node installed?";
  }
  static std::string sample(const std::string& name) { return read(*dir_ / (name + ".js")); }
  static std::string source() { return read(fs::path(SAMPLES_SCRIPT).parent_path() / "obfuscation_source.js"); }

  static fs::path* dir_;
  static bool generated_;
  static V8Host* host_;
};
fs::path* Deobfuscation::dir_ = nullptr;
bool Deobfuscation::generated_ = false;
V8Host* Deobfuscation::host_ = nullptr;

TEST_F(Deobfuscation, EveryPackerVariantAndCharacterArtEncoderComesBackToTheSource) {
  struct Case {
    const char* sample;
    size_t layers;
    const char* name;  // part of each layer's name
  };
  const Case cases[] = {
      {"packer-classic62", 1, "base62"}, {"packer-r62", 1, "base62"},     {"packer-renamed62", 1, "base62"},
      {"packer-base10", 1, "base10"},    {"packer-base36", 1, "base36"},  {"packer-base95", 1, "base95"},
      {"packer-twice", 2, "packer"},     {"jjencode", 1, "JJencode"},     {"jjencode-named", 1, "JJencode"},
      {"aaencode", 1, "AAencode"},
  };
  for (const Case& c : cases) {
    const std::vector<DeobfuscationLayer> layers = remove_layers(sample(c.sample), 8000);
    ASSERT_EQ(layers.size(), c.layers) << c.sample;
    for (const DeobfuscationLayer& l : layers) EXPECT_NE(codec::utf8(l.name).find(c.name), std::string::npos) << c.sample;
    EXPECT_EQ(trim_end(layers.back().text), trim_end(source())) << c.sample;
  }
}

TEST_F(Deobfuscation, EncodedEvalAndFunctionPayloadsAreDecodedWithoutRunning) {
  // Each payload would loop for ever if it ran; decoding must give it back at once.
  const std::string payload = "for(;;){}var s='x\\n';";
  std::string url, hex, uni;
  for (unsigned char c : payload) {
    static const char kHex[] = "0123456789ABCDEF";
    url += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    hex += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    uni += std::string("\\u00") + kHex[c >> 4] + kHex[c & 15];
  }
  const std::string cases[][2] = {
      {"eval(unescape('" + url + "'))", "URL"},
      {"eval(decodeURIComponent(\"" + url + "\"));", "URL"},
      {"eval(\"" + hex + "\")", "转义"},
      {"window.eval('" + uni + "')", "转义"},
      {"new Function('" + hex + "')();", "转义"},
      {"eval(atob('Zm9yKDs7KXt9dmFyIHM9J3hcbic7'))", "Base64"},
      {"eval(String.fromCharCode(102,111,114,40,59,59,41,123,125,118,97,114,32,115,61,39,120,92,110,39,59))", "字符编码"},
  };
  for (const auto& c : cases) {
    const std::vector<DeobfuscationLayer> layers = remove_layers(c[0], 2000);
    ASSERT_EQ(layers.size(), 1u) << c[0];
    EXPECT_EQ(trim_end(layers[0].text), c[0].rfind("new", 0) == 0 ? payload + ";" : c[0].back() == ';' ? payload + ";" : payload)
        << c[0];
    EXPECT_NE(codec::utf8(layers[0].name).find(c[1]), std::string::npos) << c[0];
  }
  // Code that merely calls eval on a variable, or that is not encoded at all, is left alone.
  for (const char* plain : {"var x = 'a'; eval(x);", "function f(a){return a+1}", "eval(getCode())"})
    EXPECT_TRUE(remove_layers(plain, 2000).empty()) << plain;
}

TEST_F(Deobfuscation, StringArraysOfEveryPresetGiveTheirLiteralsBackAndTheCodeStillWorks) {
  const char* const literals[] = {"https://api.example.com/v2/login", "k3y-Alpha-77", "pepper&salt", "user=", "nonce=",
                                  "app=", "ts:", "?sign=", "&mark=", "&note=", "it\\'s \"quoted\"",
                                  "ZYXWVUTSRQPONMLKJIHGFEDCBAzyxwvutsrqponmlkjihgfedcba", "enc("};
  // What the source computes, as the reference for every restored script.
  const char* call = "signRequest('bob','n1') + '|' + encodePart('xyz')";
  bool failed = true;
  const Text expected = host_->execute(codec::gbk(source()), call, true, &failed);
  ASSERT_FALSE(failed) << codec::utf8(expected);
  for (const char* preset : {"default", "low-obfuscation", "medium-obfuscation", "high-obfuscation"}) {
    const std::string obfuscated = sample(std::string("obfuscator-") + preset);
    const std::vector<DeobfuscationLayer> layers = remove_layers(obfuscated, 8000, host_);
    ASSERT_FALSE(layers.empty()) << preset;
    const std::string& out = layers.back().text;
    EXPECT_GT(layers.back().restored, 0) << preset;
    for (const char* literal : literals) EXPECT_NE(out.find(literal), std::string::npos) << preset << ": " << literal;
    // The decoder is gone wherever every call of it could be resolved.
    if (std::string(preset) != "high-obfuscation")
      EXPECT_EQ(out.find("=function(){return"), std::string::npos) << preset;
    // The restored script computes what the source does (timers and the global object the
    // obfuscator's guards use come from the browser environment).
    V8RunScripts env{browser_env_prelude(BrowserEnvOptions{}, Text()), "", ""};
    const Text got = host_->execute(codec::gbk(out), call, true, &failed, nullptr, &env);
    EXPECT_FALSE(failed) << preset << ": " << codec::utf8(got);
    EXPECT_EQ(got, expected) << preset;
  }
}

TEST_F(Deobfuscation, TheActionAppliesEachLayerAsOneUndoStepAndSaysWhatItRemoved) {
  Bench b;
  b.editor.set_text(codec::gbk(sample("packer-twice")));
  EXPECT_TRUE(deobfuscate(b.wb));
  EXPECT_EQ(trim_end(b.text()), trim_end(source()));
  ASSERT_EQ(b.log.size(), 3u);
  EXPECT_EQ(b.log[0].rfind("第1层：eval打包", 0), 0u) << b.log[0];
  EXPECT_EQ(b.log[1].rfind("第2层：eval打包", 0), 0u) << b.log[1];

  Bench plain("function f() { return 1; }");
  EXPECT_FALSE(deobfuscate(plain.wb));
  EXPECT_EQ(plain.text(), "function f() { return 1; }");
  ASSERT_EQ(plain.log.size(), 1u);
  EXPECT_EQ(plain.log[0].rfind("未发现可去除的混淆层", 0), 0u);
}

TEST_F(Deobfuscation, EvalUnpackTakesTheVariantsAndSaysWhenThereIsNothing) {
  Bench b;
  b.editor.set_text(codec::gbk(sample("packer-renamed62")));
  EXPECT_TRUE(eval_unpack(b.wb));
  EXPECT_EQ(b.log.back(), "代码解密成功 注：变量名称无法还原");
  EXPECT_EQ(b.editor.text(), beautify(codec::gbk(source())));
  Bench none("function f(){return 1}");
  EXPECT_FALSE(eval_unpack(none.wb));
  EXPECT_EQ(none.text(), "function f() {\n    return 1\n}");
  ASSERT_EQ(none.log.size(), 1u);
  EXPECT_EQ(none.log[0].rfind("提示：未找到eval加密的代码", 0), 0u);
}

TEST(JsScan, BracketsStringsAndLiterals) {
  const std::string s = "f('a)', /[)]/g, `x${g(1)}`, \"q\\\"\", {b: [1, 2]}) + 1";
  EXPECT_EQ(js::match_close(s, 1), s.find(") + 1"));
  EXPECT_EQ(js::split_arguments(s.substr(2, js::match_close(s, 1) - 2)).size(), 5u);
  EXPECT_EQ(js::literal_value("'a\\x41\\u0042\\101\\n'"), std::optional<std::string>("aABA\n"));
  EXPECT_EQ(js::literal_value("'a' + 'b'"), std::nullopt);
  EXPECT_EQ(js::quote("it's\n\\"), "'it\\'s\\n\\\\'");
  EXPECT_EQ(js::occurrences("a; 'a'; /* a */ ba; a.b", "a").size(), 2u);
}

// Crafted text must neither exhaust the stack nor rescan a long line once per lone slash; and a
// slash after a failed regular expression on the same line still starts one of its own.
TEST(JsScan, DeepTemplatesAndLinesOfLoneSlashes) {
  std::string deep = "(";
  for (int i = 0; i < 100000; ++i) deep += "`${";
  EXPECT_EQ(js::match_close(deep, 0), js::npos);
  std::string slashes = "(";
  for (int i = 0; i < 333333; ++i) slashes += "+/[";
  slashes += ")x";
  EXPECT_EQ(js::match_close(slashes, 0), js::npos);
  EXPECT_EQ(js::occurrences(slashes, "x"), std::vector<size_t>{slashes.size() - 1});
  EXPECT_TRUE(js::occurrences("a++ /[ x, /s/.test(y)", "s").empty());
  EXPECT_EQ(js::occurrences("a++ /[ x, /s/.test(y)", "y").size(), 1u);
}

}  // namespace
