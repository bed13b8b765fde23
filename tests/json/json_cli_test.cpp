// moheng-cli json and codegen json: the page's operations with the page's texts.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"

namespace {

using Result = testing_support::CliResult;

// Runs the tool with `input` on standard input.
Result run(const std::string& args, const std::string& input) { return testing_support::run_cli(args, input); }

const std::string kDoc = R"({"a":{"b":[10,"x\u4e2d\t"]},"c":"p:  q"})";

TEST(JsonCli, NodesAndGet) {
  Result nodes = run("json nodes", kDoc);
  EXPECT_EQ(nodes.status, 0);
  EXPECT_EQ(nodes.out,
            "JSON\t1\t4\t{ 2 }\na\t2\t4\t{ 1 }\nb\t3\t5\t[ 2 ]\n[0]\t4\t1\t10\n[1]\t4\t2\tx\\\\u4e2d\\\\t\n"
            "c\t2\t2\tp:  q\n");
  Result partial = run("json nodes", "[1,");
  EXPECT_EQ(partial.status, 0);  // two nodes so far: the parse counts as successful
  EXPECT_EQ(run("json nodes", "{}").status, 1);

  EXPECT_EQ(run("json get 'a.b[1]' --unwrap", kDoc).out, "x中\t");
  EXPECT_EQ(run("json get 'a.b[1]'", kDoc).out, "x\\u4e2d\\t");
  EXPECT_EQ(run("json get a.b --kind", kDoc).out, "5\t3\t[ 2 ]\n");
  Result missing = run("json get a.z", kDoc);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(run("json get", kDoc).status, 2);
}

TEST(JsonCli, PageButtons) {
  EXPECT_EQ(run("json format", "{}").out, "{\r\n\t\r\n}");
  EXPECT_EQ(run("json compress", "{ \"a\" : [ 1, 2 ] }\n").out, "{\"a\":[1,2]}");
  Result rejected = run("json compress", "{\"a\":\"open");
  EXPECT_EQ(rejected.status, 1);
  EXPECT_EQ(rejected.out, "{\"a\":\"open");
  EXPECT_EQ(run("json strip-escapes", "a\\\"b\\\\").out, "a\"b");
  EXPECT_EQ(run("json nosuch", "").status, 2);
}

TEST(JsonCli, PathOfATreeItem) {
  struct Case {
    const char* n;
    const char* out;
  };
  const Case cases[] = {{"1", "JSON"}, {"2", "a"}, {"3", "a.b"}, {"5", "a.b[1]"}, {"6", ""}};
  for (const Case& c : cases) {
    Result r = run(std::string("json path ") + c.n, kDoc);
    EXPECT_EQ(r.status, 0) << c.n;
    EXPECT_EQ(r.out, c.out) << c.n;
  }
  EXPECT_EQ(run("json path 7", kDoc).status, 1);
  EXPECT_EQ(run("json path 1", "{}").status, 1);  // the tree stays empty
  EXPECT_EQ(run("json path x", kDoc).status, 2);
}

TEST(JsonCli, CodegenPrintsTheSnippet) {
  Result plain = run("codegen json", "");
  Result advanced = run("codegen json --advanced", "");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out.rfind(".版本 2\r\n\r\n.子程序 Json_读属性, 文本型\r\n", 0), 0u);
  EXPECT_NE(plain.out.find("类_Json\r\n"), std::string::npos);
  EXPECT_NE(advanced.out.find("类_JsonEx\r\n"), std::string::npos);
  EXPECT_EQ(run("codegen json --bogus", "").status, 2);
}

}  // namespace
