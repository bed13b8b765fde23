// moheng-cli's regex commands print what the page shows and fail as the page reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"

namespace {

using CliRun = testing_support::CliResult;

// Runs the command-line program with the given arguments and stdin, then returns its exit status,
// stdout and stderr.
CliRun cli(const std::vector<std::string>& args, const std::string& input) { return testing_support::run_cli(args, input); }

// Each case expects one of two outcomes. Status 0 means tab-separated rows (number, match, groups)
// on stdout. Status 1 means exactly one message on stderr. The #引号 case shows the quote marker
// expanding to '"' by default, and a tab inside a cell printed as backslash-t. The "--" case lets
// an expression that starts with '-' be taken as the pattern rather than an option.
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
    // The trace holds the whole argument list, because several cases share the same pattern.
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // Status 2 is kept for incomplete or unknown invocations: a match with no expression, a build
  // without --pieces, and an unknown snippet kind.
  EXPECT_EQ(cli({"regex", "match"}, "a").status, 2);
  EXPECT_EQ(cli({"regex", "build", "--source", "x"}, "").status, 2);
  EXPECT_EQ(cli({"codegen", "regex", "medium"}, "").status, 2);
}

TEST(RegexCli, AwkwardCharactersInMatchesGroupsCellsAndBuilder) {
  // Characters outside GBK are one character each, and a trail byte that equals a backslash, a
  // bracket or a letter is neither a metacharacter, nor escaped in a cell, nor folded in case.
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      {{"regex", "match", "格(.)1"}, "价格😀12元", "1\t格😀1\t😀\n"},
      {{"regex", "match", "(.)(.)"}, "誠擺", "1\t誠擺\t誠\t擺\n"},
      {{"regex", "match", "[^\\x00-\\xff]+"}, "a𠮷가€b", "1\t𠮷가€\n"},
      {{"regex", "match", "😀+|[𠮷]"}, "a😀😀b𠮷", "1\t😀😀\n2\t𠮷\n"},
      {{"regex", "match", "\\uD83D\\uDE00"}, "x😀", "1\t😀\n"},
      {{"regex", "match", "癮(a)"}, "癮A癮a", "1\t癮A\tA\n2\t癮a\ta\n"},
      {{"regex", "match", "x*"}, "😀", "1\t\n2\t\n"},  // an empty match moves on by a whole character
      {{"regex", "build", "--source", "𠮷=1,誠=2", "--pieces", "1,2"}, "", "𠮷=([\\s\\S]*?),誠=([\\s\\S]*?)"},
      {{"regex", "build", "--source", "擺[a]", "--pieces", "["}, "", "擺([\\s\\S]*?)a]"},
      {{"regex", "build", "--source", "癮a", "--pieces", "A"}, "", "癮([\\s\\S]*?)"},
  };
  // Only stdout and status are compared here. stderr is printed when the status is not 0.
  for (const auto& c : cases) {
    CliRun r = cli(c.args, c.input);
    SCOPED_TRACE(c.args[2]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// Forty 'a's followed by a 'b' make (a+)+$ backtrack past the engine's step limit. The run still
// ends in status 1, but with its own message and nothing on stdout, so it cannot be read as "no
// match".
TEST(RegexCli, GivingUpIsNotNoMatch) {
  CliRun r = cli({"regex", "match", "(a+)+$"}, std::string(40, 'a') + "b");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "匹配中止：正则引擎达到了匹配步数上限（回溯过多），未列出任何匹配，请简化正则表达式后重试\n");
}

// Only the start and end of each snippet are checked: the simple one begins with the version
// header and first subroutine line, and the full one contains the download-address label and ends
// in CRLF.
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
