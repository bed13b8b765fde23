#include <gtest/gtest.h>

#include "codec/qt_text.h"
#include "json/json_document.h"
#include "json/json_compress.h"
#include "json/json_ops.h"
#include "json/json_tree.h"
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
  EXPECT_EQ(json::compress_json("{ \"a\" : [ 1 , 2 ] }"), Text("{\"a\":[1,2]}"));
  EXPECT_EQ(json::compress_json("\"s\"  "), Text("s\""));
  EXPECT_EQ(json::compress_json(""), Text(""));
  // Chinese survives the trip through the engine
  EXPECT_EQ(json::compress_json(codec::gbk("{ \"名\" : \"值\" }")), codec::gbk("{\"名\":\"值\"}"));
  // a text the minifier rejects is not replaced by nothing
  EXPECT_EQ(script::minify("{\"a\": \"open"), "");
  EXPECT_EQ(json::compress_json("{\"a\": \"open"), std::nullopt);
}

TEST(Transforms, BeautifyWithDefaultOptions) {
  EXPECT_EQ(script::beautify("function f(a){if(a){return 1}else{return 2}}"),
            "function f(a) {\n    if (a) {\n        return 1\n    } else {\n        return 2\n    }\n}");
  EXPECT_EQ(script::run_library("function up(s){return s.toUpperCase()}", "up", "abc"), "ABC");
  EXPECT_EQ(script::run_library("this is not script", "up", "abc"), "-1");
}

}  // namespace
