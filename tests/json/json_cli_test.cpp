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
  // Each row has the name, depth, kind number and value, separated by tabs. Containers show their
  // member count, such as "{ 2 }", and backslashes inside values come out doubled.
  EXPECT_EQ(nodes.out,
            "JSON\t1\t4\t{ 2 }\na\t2\t4\t{ 1 }\nb\t3\t5\t[ 2 ]\n[0]\t4\t1\t10\n[1]\t4\t2\tx\\\\u4e2d\\\\t\n"
            "c\t2\t2\tp:  q\n");
  Result partial = run("json nodes", "[1,");
  EXPECT_EQ(partial.status, 0);  // two nodes so far: the parse counts as successful
  // An empty object gives only the root row, which counts as a failed parse.
  EXPECT_EQ(run("json nodes", "{}").status, 1);

  // --unwrap decodes the escapes, while plain get prints the value as stored. --kind prints the
  // kind, the node number and the value.
  EXPECT_EQ(run("json get 'a.b[1]' --unwrap", kDoc).out, "x中\t");
  EXPECT_EQ(run("json get 'a.b[1]'", kDoc).out, "x\\u4e2d\\t");
  EXPECT_EQ(run("json get a.b --kind", kDoc).out, "5\t3\t[ 2 ]\n");
  Result missing = run("json get a.z", kDoc);
  // A path that names no node exits with 1 and prints nothing; leaving out the path is a usage
  // error, 2.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(run("json get", kDoc).status, 2);
}

TEST(JsonCli, PageButtons) {
  EXPECT_EQ(run("json format", "{}").out, "{\r\n\t\r\n}");
  EXPECT_EQ(run("json compress", "{ \"a\" : [ 1, 2 ] }\n").out, "{\"a\":[1,2]}");
  // An unterminated string makes compress exit with 1 and echo the input unchanged.
  Result rejected = run("json compress", "{\"a\":\"open");
  EXPECT_EQ(rejected.status, 1);
  EXPECT_EQ(rejected.out, "{\"a\":\"open");
  EXPECT_EQ(run("json strip-escapes", "a\\\"b\\\\").out, "a\"b");
  EXPECT_EQ(run("json nosuch", "").status, 2);
}

TEST(JsonCli, WideCharactersKeepTheirBytes) {
  // 誠 ends in the byte of "\\" and 擺 in that of "[" once converted to GBK.
  Result nodes = run("json nodes", "{\"a\":\"誠\",\"b\":1}");
  EXPECT_EQ(nodes.status, 0);
  EXPECT_EQ(nodes.out, "JSON\t1\t4\t{ 2 }\na\t2\t2\t誠\nb\t2\t1\t1\n");
  EXPECT_EQ(run("json get 擺", "{\"擺\":1}").out, "1");
  EXPECT_EQ(run("json get a --unwrap", "{\"a\":\"誠\\n擺\"}").out, "誠\n擺");
  EXPECT_EQ(run("json format", "{\"a\":\"誠\",\"b\":[1]}").out,
            "{\r\n\t\"a\":\t\"誠\",\r\n\t\"b\":\t[\r\n\t\t1\r\n\t]\r\n}");
  EXPECT_EQ(run("json strip-escapes", "誠\\\"擺").out, "誠\"擺");
  EXPECT_EQ(run("json compress", "{ \"誠\" : \"擺\" }").out, "{\"誠\":\"擺\"}");

  // Output of megabytes leaves in blocks; no character may be cut between two of them, even inside
  // a run of Chinese longer than a block.
  std::string long_run;
  // 400000 three-byte characters give a single run of about 1.2 MB, far longer than one output
  // block.
  for (int i = 0; i < 400000; ++i) long_run += "中";
  std::string input = "[\"" + long_run + "\"";
  std::string expected = "[\r\n\t\"" + long_run + "\"";
  for (int i = 0; i < 200000; ++i) {
    input += ",\"誠文\"";
    expected += ",\r\n\t\"誠文\"";
  }
  input += "]";
  expected += "\r\n]";
  Result formatted = run("json format", input);
  EXPECT_EQ(formatted.status, 0);
  // EXPECT_TRUE keeps a mismatch from dumping megabytes into the log; only the size is reported.
  EXPECT_TRUE(formatted.out == expected) << "output of " << formatted.out.size() << " bytes differs";
}

TEST(JsonCli, NestingBeyondTheLimitIsRefusedWithAMessage) {
  // Every command that parses or formats must stop at 100000 levels with status 1 and the message,
  // while exactly 512 levels still succeeds.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  for (const char* command : {"json format", "json nodes", "json get [0]", "json path 1"}) {
    Result r = run(command, deep);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("deeper than 512 levels"), std::string::npos) << command;
  }
  EXPECT_EQ(run("json format", deep).out, "");
  EXPECT_EQ(run("json compress", deep).status, 1);
  const std::string at_limit = std::string(512, '[') + std::string(512, ']');
  EXPECT_EQ(run("json format", at_limit).status, 0);
}

TEST(JsonCli, PathOfATreeItem) {
  struct Case {
    const char* n;
    const char* out;
  };
  // The number is a node's 1-based position in the "json nodes" order for kDoc, so 3 is b and 5 is
  // the second element of b.
  const Case cases[] = {{"1", "JSON"}, {"2", "a"}, {"3", "a.b"}, {"5", "a.b[1]"}, {"6", ""}};
  for (const Case& c : cases) {
    Result r = run(std::string("json path ") + c.n, kDoc);
    EXPECT_EQ(r.status, 0) << c.n;
    EXPECT_EQ(r.out, c.out) << c.n;
  }
  // A number past the last node exits with 1, and text that is not a number is a usage error, 2.
  EXPECT_EQ(run("json path 7", kDoc).status, 1);
  EXPECT_EQ(run("json path 1", "{}").status, 1);  // the tree stays empty
  EXPECT_EQ(run("json path x", kDoc).status, 2);
}

TEST(JsonCli, CodegenPrintsTheSnippet) {
  Result plain = run("codegen json", "");
  Result advanced = run("codegen json --advanced", "");
  EXPECT_EQ(plain.status, 0);
  // rfind(..., 0) can only match at offset 0, so it checks that the output begins with the snippet
  // header.
  EXPECT_EQ(plain.out.rfind(".版本 2\r\n\r\n.子程序 Json_读属性, 文本型\r\n", 0), 0u);
  EXPECT_NE(plain.out.find("类_Json\r\n"), std::string::npos);
  EXPECT_NE(advanced.out.find("类_JsonEx\r\n"), std::string::npos);
  EXPECT_EQ(run("codegen json --bogus", "").status, 2);
}

}  // namespace
