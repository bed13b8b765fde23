// moheng-cli's regex commands print what the page shows and fail as the page reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"

namespace {

using CliRun = testing_support::CliResult;

CliRun cli(const std::vector<std::string>& args, const std::string& input) { return testing_support::run_cli(args, input); }

TEST(RegexCli, MatchRowsOptionsAndMessages) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out, err;
  } cases[] = {
      {{"regex", "match", "(\\d)(\\d)"}, "a12b34", 0, "1\t12\t1\t2\n2\t34\t3\t4\n", ""},
      {{"regex", "match", "ab", "--case-sensitive", "--no-global"}, "AB ab ab", 0, "1\tab\n", ""},
      {{"regex", "match", "^\\w+", "--no-multiline"}, "one\r\ntwo", 0, "1\tone\n", ""},
      {{"regex", "match", "#引号(.*)#引号"}, "a\"中\tb\"", 0, "1\t\"中\\tb\"\t中\\tb\n", ""},
      {{"regex", "match", "--", "-\\d"}, "a-1", 0, "1\t-1\n", ""},
      {{"regex", "match", "x"}, "abc", 1, "", "匹配失败，请检检查正则语句是否有误，数量：0\n"},
      {{"regex", "match", "(x"}, "abc", 1, "", "正则创建失败，请检查正则表达式语句是否有误！\n"},
      {{"regex", "match", "x"}, "", 1, "", "源数据为空！\n"},
      {{"regex", "match", ""}, "abc", 1, "", "表达式为空！\n"},
      {{"regex", "build", "--source", "id=\"7\" name=\"Tom\"", "--pieces", "7,TOM"}, "", 0,
       "id=\"([\\s\\S]*?)\" name=\"([\\s\\S]*?)\"", ""},
  };
  for (const auto& c : cases) {
    CliRun r = cli(c.args, c.input);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(cli({"regex", "match"}, "a").status, 2);
  EXPECT_EQ(cli({"regex", "build", "--source", "x"}, "").status, 2);
  EXPECT_EQ(cli({"codegen", "regex", "medium"}, "").status, 2);
}

TEST(RegexCli, CodegenPrintsTheSnippetOnly) {
  CliRun simple = cli({"codegen", "regex", "simple"}, "");
  EXPECT_EQ(simple.status, 0);
  EXPECT_EQ(simple.out.rfind(".版本 2\r\n\r\n.子程序 正则_简单匹配", 0), 0u);
  EXPECT_EQ(simple.out.substr(simple.out.size() - 6), "1, 1))");
  CliRun full = cli({"codegen", "regex", "full"}, "");
  EXPECT_EQ(full.status, 0);
  EXPECT_NE(full.out.find("墨衡模块下载地址："), std::string::npos);
  EXPECT_EQ(full.out.substr(full.out.size() - 2), "\r\n");
}

}  // namespace
