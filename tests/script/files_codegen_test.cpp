// Script files (.mhjs scrambling, plain reading) and the call code generator's forms.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "codec/qt_text.h"
#include "script/call_codegen.h"
#include "script/default_scripts.h"
#include "script/script_io.h"

using namespace script;

namespace {

// Converts a literal to GBK Text, so the non-ASCII text below is stored the way scripts are.
Text g(const char* s) { return codec::gbk(s); }

void write_raw(const std::string& path, const std::string& bytes) {
  // The temporary stream writes the bytes untranslated and closes at the end of the statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ScriptFiles, MhjsRoundTripsAndOtherNamesAreReadAsPlainText) {
  // The CRLF, the 300-byte run and the trailing high bytes check that scrambling returns every
  // byte unchanged, not just ASCII.
  const Text script = g("function 加密(a){ return a + '密文'; }\r\n") + std::string(300, 'x') + "\x80\xff";
  const std::string scrambled = mhjs_scramble(script);
  EXPECT_NE(scrambled, script);
  EXPECT_EQ(mhjs_unscramble(scrambled), script);

  const std::string dir = testing::TempDir();
  write_raw(dir + "a.mhjs", scrambled);
  EXPECT_EQ(read_script_file(dir + "a.mhjs"), script);
  // Only the exact last extension ".mhjs" is unscrambled.
  for (const char* name : {"b.MHJS", "c.mhjs.txt", "d.js"}) {
    write_raw(dir + name, script);
    EXPECT_EQ(read_script_file(dir + name), script) << name;
  }
  // ok starts true, so the test shows read_script_file clears it for a missing file while
  // returning empty text.
  bool ok = true;
  EXPECT_EQ(read_script_file(dir + "missing.js", &ok), "");
  EXPECT_FALSE(ok);
}

TEST(ScriptFiles, WhatIsWrittenReadsBackAndOnlyMhjsIsScrambled) {
  const Text script = g("var 密 = '中文';\r\n") + "\x80\xff";
  const std::string dir = testing::TempDir();
  for (const char* name : {"w.mhjs", "w.js", "w.MHJS", "w.mhjs.txt"}) {
    ASSERT_TRUE(write_script_file(dir + name, script)) << name;
    std::ifstream in(dir + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The stored bytes equal the script exactly when the name is not an .mhjs path, so "w.MHJS"
    // and "w.mhjs.txt" are stored as plain text.
    EXPECT_EQ(bytes == script, !is_mhjs_path(name)) << name;
    EXPECT_EQ(read_script_file(dir + name), script) << name;
  }
  // Writing does not create missing folders; it reports false instead.
  EXPECT_FALSE(write_script_file(dir + "no-such-folder/w.js", script));
}

TEST(ScriptFiles, ABareNameBecomesAJsFile) {
  // ".js" is added only when the last path part has no extension: a dot in a folder ("a.b") or a
  // leading dot (".hidden") doesn't count, and any existing extension, even ".txt", is kept.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/name", "/d/name.js"},      {"name", "name.js"},           {"/d/name.mhjs", "/d/name.mhjs"},
      {"/d/a.b/name", "/d/a.b/name.js"}, {"/d/.hidden", "/d/.hidden.js"}, {"/d/name.txt", "/d/name.txt"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(with_script_extension(in), out) << in;
}

TEST(ScriptFiles, OnlyRegularFilesOfASaneSizeAreRead) {
  const std::string dir = testing::TempDir() + "moheng-script-files/";
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "pipe.js";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Larger than any script may be; sparse, so it takes no disk.
  const std::string huge = dir + "huge.js";
  { std::ofstream touch(huge); }
  // One byte past the limit is enough to be refused on size alone.
  std::filesystem::resize_file(huge, kMaxScriptFileBytes + 1);
  struct Case {
    std::string path;
    const char* why;
  };
  // The directory, the device and the FIFO are refused by type, the sparse file by size, and the
  // missing path as unreadable.
  const Case refused[] = {{dir, "不是普通文件"}, {"/dev/zero", "不是普通文件"}, {fifo, "不是普通文件"},
                          {huge, "文件过大"}, {dir + "missing.js", "无法读取文件"}};
  for (const Case& c : refused) {
    bool ok = true;
    std::string why;
    // Each refusal must return empty text, clear ok, and give a reason that starts with the listed
    // prefix and names the path.
    EXPECT_EQ(read_script_file(c.path, &ok, &why), "") << c.path;
    EXPECT_FALSE(ok) << c.path;
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.path << ": " << why;
    EXPECT_NE(why.find(c.path), std::string::npos) << why;
  }
  std::filesystem::remove_all(dir);
}

TEST(ScriptFiles, CarriedLibrariesAreThereAndIndexSplitsAtCrLf) {
  const auto names = carried_library_names();
  ASSERT_EQ(names.size(), 3u);
  for (const Text& n : names) EXPECT_GT(carried_library_text(n).size(), 1000u) << codec::utf8(n);
  EXPECT_NE(carried_library_text(names[0]).find("CryptoJS"), Text::npos);
  EXPECT_EQ(carried_library_text("nope"), "");
  // Splitting at CRLF keeps the empty entry between two consecutive CRLFs.
  EXPECT_EQ(parse_script_index("a.js\r\n\r\nb.js"), (std::vector<Text>{"a.js", "", "b.js"}));
}

TEST(CallCodegen, ParsesTheSignatureLabel) {
  const Signature s = parse_signature("function enc(a, b)");
  EXPECT_EQ(s.name, "enc");
  EXPECT_EQ(s.args, "(a, b)");
  EXPECT_EQ(s.inner, "a, b");
  // Items are split at commas without trimming, so " b" keeps its leading blank.
  EXPECT_EQ(s.items, (std::vector<Text>{"a", " b"}));
}

TEST(CallCodegen, ModuleForm) {
  const Text addr = "http://moheng.example/mod";
  // A function with no parameters gets no parameter lines, and its call passes only the constant
  // and the name.
  const std::string none = codec::utf8(build_call_code(kFormModule, "function now()", addr));
  EXPECT_NE(none.find("Js.执行JS函数Ex (#常量_Js, \"now\") '请在"), std::string::npos) << none;
  EXPECT_EQ(none.find(".参数"), std::string::npos);
  EXPECT_NE(none.find(".子程序 Js_now, 文本型, , "), std::string::npos);
  EXPECT_NE(none.find("模块下载地址 http://moheng.example/mod\r\n"), std::string::npos);

  const std::string one = codec::utf8(build_call_code(kFormModule, "function md5(s)", addr));
  EXPECT_NE(one.find(".参数 s, 文本型\r\n"), std::string::npos);
  EXPECT_NE(one.find("(#常量_Js, \"md5\", s)"), std::string::npos);

  // Two parameters written "a, b": b keeps its blank, so two blanks follow ".参数".
  const std::string two = codec::utf8(build_call_code(kFormModule, "function enc(a, b)", addr));
  EXPECT_NE(two.find(".参数 a, 文本型\r\n.参数  b, 文本型\r\n"), std::string::npos) << two;
  EXPECT_NE(two.find("(#常量_Js, \"enc\", a,  b)"), std::string::npos);

  const std::string three = codec::utf8(build_call_code(kFormModule, "function f(a,b,c)", addr));
  // Written without blanks, the parameters produce single-blank lines and a call list with single
  // blanks.
  EXPECT_NE(three.find(".参数 a, 文本型\r\n.参数 b, 文本型\r\n.参数 c, 文本型\r\n"), std::string::npos) << three;
  EXPECT_NE(three.find("(#常量_Js, \"f\", a, b, c)"), std::string::npos);
}

TEST(CallCodegen, ExpressionForms) {
  // The script-object form takes each parameter line from the untrimmed items, exactly as the
  // module form does.
  const std::string obj = codec::utf8(build_call_code(kFormScriptObject, "function enc(a, b)", "A"));
  EXPECT_NE(obj.find(".子程序 JS_enc, 文本型, 公开, "), std::string::npos);
  EXPECT_NE(obj.find(".参数 a, 文本型\r\n.参数  b, 文本型\r\n"), std::string::npos) << obj;
  EXPECT_NE(obj.find("(“eval”, “enc” ＋ “('”+a+“','”＋b ＋ “')”).取文本 ()"), std::string::npos) << obj;

  const std::string v8 = codec::utf8(build_call_code(kFormV8, "function md5(s)", "A"));
  EXPECT_NE(v8.find("V8.ExecJavaScriptV8 (#常量_Js, “md5” ＋ “('” ＋ s ＋ “')”)‘请在"), std::string::npos) << v8;
  EXPECT_NE(v8.find(".参数 s, 文本型"), std::string::npos);

  // With no parameters, the V8Ex form calls the function with an empty quoted argument and passes
  // a true flag.
  const std::string ex = codec::utf8(build_call_code(kFormV8Ex, "function now()", "A"));
  EXPECT_NE(ex.find("(#常量_Js, “now” ＋ “('')”，真)‘请在常量_Js中放入调试成功的JS代码段"), std::string::npos) << ex;
  EXPECT_EQ(ex.find(".参数"), std::string::npos);
}

TEST(CallCodegen, CSharpFormsFillNameAndParametersOnly) {
  for (int form : {kFormCSharpEval, kFormCSharpRun, kFormCSharpV8}) {
    const std::string cs = codec::utf8(build_call_code(form, "function enc(a, b)", "A"));
    // Every C# form begins with the same header, which fills in only the method name and the inner
    // text "a, b", unsplit.
    EXPECT_EQ(cs.rfind("string reString = Properties.Resources.常量_Js;//自行添加Js常量\r\nstring MethodName = \"enc\";"
                       "//JS方法名\r\nstring para = \"a, b\";//执行参数\r\n",
                       0),
              0u)
        << cs;
    // The format call must be present in every C# form except kFormCSharpRun, which is exempt from
    // this check.
    EXPECT_NE(cs.find("string.Format(\"{0}({1})\", MethodName, para)") == std::string::npos && form != kFormCSharpRun,
              true);
    EXPECT_NE(cs.find("        /// <summary>\r\n"), std::string::npos);
    EXPECT_TRUE(is_csharp_form(form));
  }
  // An unknown form number yields empty text.
  EXPECT_EQ(build_call_code(7, "function f()", "A"), "");
  EXPECT_FALSE(is_csharp_form(kFormV8Ex));
}

}  // namespace
