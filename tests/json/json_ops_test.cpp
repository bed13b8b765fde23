#include <gtest/gtest.h>

#include <random>

#include "codec/qt_text.h"
#include "json/json_document.h"
#include "json/json_compress.h"
#include "json/json_ops.h"
#include "json/json_tree.h"
#include "codec/text_blocks.h"
#include "script/script_engine.h"
#include "script/transforms_lib.h"

namespace {

using json::JsonDocument;

// The cleaned path for the node whose item text starts with `prefix`; "<none>" when nothing is written.
Text path_of(const Text& document, const Text& prefix) {
  JsonDocument doc;
  doc.parse(document);
  json::TreeIndex tree = json::build_tree_index(doc.nodes());
  for (std::size_t i = 0; i < doc.nodes().size(); ++i) {
    if (json::item_text(doc.nodes(), i).rfind(prefix, 0) == 0) {
      return json::node_path(doc.nodes(), tree, i).value_or("<none>");
    }
  }
  return "<no item>";
}

TEST(JsonTree, PathsOfChosenItems) {
  struct Case {
    Text document, item, path;
  };
  const Case cases[] = {
      {R"({"a":{"b":[10,20]}})", "[1]:  20", "a.b[1]"},
      {R"({"a":{"b":[10,20]}})", "b:  ", "a.b"},
      {R"({"a":{"b":[10,20]}})", "a:  ", "a"},
      {R"({"a":{"b":[10,20]}})", "JSON:  ", "JSON"},
      {R"([{"x":1}])", "x:  ", "[0].x"},
      {R"([{"x":1}])", "[0]:  ", "[0]"},
      {R"([[5,[6]]])", "[0]:  6", "[0][1][0]"},
      // a value holding the separator splits into three parts: nothing is written for that item
      {R"({"a":"p:  q"})", "a:  ", "<none>"},
      // ... and an ancestor like that is left out of its descendants' paths
      {R"({"s:  t":{"k":1}})", "k:  ", "k"},
      // every ":" of a name is lost in the path box
      {R"({"o":{"x:y":1}})", "x:y:  ", "o.xy"},
      {R"({"n":null,"e":,"z":2})", "e:  ", "e"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_of(c.document, c.item), c.path) << c.document << " / " << c.item;
}

TEST(JsonTree, IndexNestsByLevelInNodeOrder) {
  JsonDocument doc;
  doc.parse(R"({"a":{"b":[10,20]},"c":3})");
  json::TreeIndex tree = json::build_tree_index(doc.nodes());
  ASSERT_EQ(tree.top_count(), 1);
  EXPECT_EQ(tree.child(tree.size(), 0), 0);
  EXPECT_EQ(tree.child_count(0), 2);  // a and c
  EXPECT_EQ(doc.nodes().name(static_cast<std::size_t>(tree.child(0, 1))), "c");
  EXPECT_EQ(tree.row[5], 1);  // c is the second child of the root
  EXPECT_EQ(tree.child_count(2), 2);  // b holds its two elements
  EXPECT_EQ(tree.parent[4], 2);
  EXPECT_EQ(json::item_text(doc.nodes(), 2), "b:  [ 2 ]");
}

// The page reads the editor's text in parts that may end inside a character (the document's gap, a
// long line's cuts); converted part by part it must give what converting the whole gives, also
// where composing characters follow a cut and where no cut between ASCII characters comes for
// longer than the converter's buffer.
TEST(JsonOps, Utf8PartsCutAnywhereConvertLikeTheWhole) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) {
    text += "{\"名\":\"e\xCC\x81 caf\xC3\xA9 \xF0\x9F\x98\x80 " + std::to_string(i) + "\"},";
    if (i == 500) {
      for (int j = 0; j < 30000; ++j) text += "中文";  // 180 KB without two ASCII bytes in a row
    }
  }
  const Text whole = codec::gbk_from_utf8(text);
  for (std::size_t step : {1u, 3u, 256u, 65535u, 65536u, 100001u}) {
    Text joined;
    codec::GbkFromUtf8Parts parts([&joined](std::string_view piece) { joined.append(piece); });
    for (std::size_t at = 0; at < text.size(); at += step) parts.push(std::string_view(text).substr(at, step));
    parts.finish();
    EXPECT_TRUE(joined == whole) << "parts of " << step << " bytes";
  }
}

TEST(JsonOps, CleanPathBoxText) {
  struct Case {
    Text in, out;
  };
  const Case cases[] = {
      {codec::gbk(" ａｂ:c "), "abc"},
      {codec::gbk("　［０］．ｘ："), "[0].x"},
      {codec::gbk("名字:  "), codec::gbk("名字")},
      {codec::gbk("￥"), codec::gbk("￥")},
      {"  ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(json::clean_json_log(c.in), c.out) << c.in;
}

TEST(JsonOps, StripEscapes) {
  EXPECT_EQ(json::strip_escapes("a\\\"b"), "a\"b");
  EXPECT_EQ(json::strip_escapes("\\\\"), "");
  EXPECT_EQ(json::strip_escapes(R"(\u4e2d)"), "u4e2d");
}

TEST(JsonOps, SnippetsDifferInClassAndBlank) {
  Text plain = json::access_snippet(false);
  Text advanced = json::access_snippet(true);
  EXPECT_EQ(plain.rfind(codec::gbk(".版本 2\r\n"), 0), 0u);
  EXPECT_NE(advanced.find(codec::gbk("类_JsonEx")), Text::npos);
  EXPECT_EQ(plain.find(codec::gbk("类_JsonEx")), Text::npos);
  EXPECT_NE(plain.find(codec::gbk("正确！” )")), Text::npos);
  EXPECT_NE(advanced.find(codec::gbk("正确！”)")), Text::npos);
}

TEST(Transforms, MinifyAndCompress) {
  EXPECT_EQ(script::minify("{\"a\": 1,\n \"b\" : [1, 2]}"), "\n{\"a\":1,\"b\":[1,2]}");
  EXPECT_EQ(script::minify("var a = 1; // note\n/* x */ var b = 2;"), "\nvar a=1;var b=2;");
  // compress drops the minifier's first character, whatever it is
  EXPECT_EQ(json::compress_json("{ \"a\" : [ 1 , 2 ] }").text, "{\"a\":[1,2]}");
  EXPECT_EQ(json::compress_json("\"s\"  ").text, "s\"");
  EXPECT_EQ(json::compress_json("").text, "");
  EXPECT_EQ(json::compress_json(codec::gbk("{ \"名\" : \"值\" }")).text, codec::gbk("{\"名\":\"值\"}"));
  // a text the minifier rejects gives no text, and says why
  const json::Compressed open = json::compress_json("{\"a\": \"open");
  EXPECT_FALSE(open);
  EXPECT_EQ(open.error, json::Compressed::Error::unterminated);
  EXPECT_EQ(json::compress_json("[1] /* no end").error, json::Compressed::Error::unterminated);
}

// Random JSON as people write it: blanks, tabs and line ends between tokens, strings with escapes
// and Chinese, numbers and literals, nesting.
class JsonWriter {
 public:
  explicit JsonWriter(unsigned seed) : rng_(seed) {}
  Text document() { return blank() + value(0) + blank(); }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  Text blank() {
    static const char* const kBlanks[] = {"", "", "", " ", "\t", "\r\n", "\n  ", " \r\n\t\t"};
    return kBlanks[pick(8)];
  }
  Text string() {
    static const Text kPieces[] = {"a",  "Zz", "0", " ", "\\\"", "\\\\", "\\/", "\\n", "\\u4e2d", "/", "*",
                                   "//", "'",  "{", "]", ",",  ":",      codec::gbk("中文"), "\xD5\x5C", "\x94\x5B"};
    Text s = "\"";
    for (int i = pick(6); i > 0; --i) s += kPieces[pick(20)];
    return s + "\"";
  }
  Text value(int depth) {
    const int r = pick(depth < 4 ? 10 : 6);
    switch (r) {
      case 0: case 1: return string();
      case 2: return std::to_string(static_cast<int>(rng_() % 200000) - 100000);
      case 3: return std::to_string(pick(1000)) + "." + std::to_string(pick(1000));
      case 4: return pick(2) ? "true" : "null";
      case 5: return "-0.5e3";
      case 6: case 7: {
        Text t = "[" + blank();
        for (int i = pick(4); i > 0; --i) t += value(depth + 1) + blank() + (i > 1 ? "," + blank() : "");
        return t + "]";
      }
      default: {
        Text t = "{" + blank();
        for (int i = pick(4); i > 0; --i) {
          t += string() + blank() + ":" + blank() + value(depth + 1) + blank() + (i > 1 ? "," + blank() : "");
        }
        return t + "}";
      }
    }
  }
  std::mt19937 rng_;
};

// The native compressor against the minifier it reproduces, run in the script engine, on JSON of
// every shape and on random mixtures of the characters the minifier treats specially (comments,
// regular expressions, quotes, control characters, unterminated pieces).
TEST(Transforms, CompressGivesWhatTheScriptMinifierGives) {
  script::ScriptEngine engine;
  ASSERT_TRUE(engine.execute_statement(script::beautify_minify_library()));
  std::vector<Text> samples = {
      "", " ", "\n\n", "{}", "[1,2]", "a b", "a\nb", "a /re/ b", "(/re\\/x/)", "x=/[/]/", "/*! kept\r\n * x */ 1",
      "// only", "1 // end", "/* a */", "/* open", "\"open", "'a\\'b'", "a\x01b\x7f c", "x\r\ny", "/", "a/", "/*!",
      "\"a\\", "+\n+", "-\n-", "]\n[", "a\n(", "'\\\n'",
  };
  JsonWriter writer(20261214);
  for (int i = 0; i < 300; ++i) samples.push_back(writer.document());
  const Text atoms[] = {"{", "}", "[", "]", "(", ")", ",", ":", "\"", "'", "\\", "/", "*", "!", "+", "-", " ",
                        "\t", "\r", "\n", "a", "1", "$", "=", "&", "|", "\x7f", "\x01", codec::gbk("中"),
                        "\xD5\x5C", "\x94\x5B"};
  std::mt19937 rng(7);
  for (int i = 0; i < 1500; ++i) {
    Text s;
    for (int n = static_cast<int>(rng() % 24); n > 0; --n) s += atoms[rng() % std::size(atoms)];
    samples.push_back(s);
  }
  for (const Text& s : samples) {
    const Text old = engine.run("ysjs", s);
    const bool rejected = old.empty() && !engine.last_error().empty();
    const json::Compressed now = json::compress_json(s);
    if (rejected) {
      EXPECT_FALSE(now) << "[" << s << "]";
    } else {
      EXPECT_TRUE(now) << "[" << s << "]";
      EXPECT_EQ(now.text, old.empty() ? old : old.substr(1)) << "[" << s << "]";
    }
  }
}

TEST(Transforms, BeautifyWithDefaultOptions) {
  EXPECT_EQ(script::beautify("function f(a){if(a){return 1}else{return 2}}"),
            "function f(a) {\n    if (a) {\n        return 1\n    } else {\n        return 2\n    }\n}");
  EXPECT_EQ(script::run_library("function up(s){return s.toUpperCase()}", "up", "abc"), "ABC");
  EXPECT_EQ(script::run_library("this is not script", "up", "abc"), "-1");
}

}  // namespace
