// moheng-cli's http group and codegen request: the same core as the page, over a loopback server.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "loopback.h"
#include "support/cli_runner.h"

namespace {

// Runs the command line tool and returns its standard output and exit status.
std::pair<std::string, int> run(const std::string& arguments, const std::string& input = "") {
  const testing_support::CliResult r = testing_support::run_cli(arguments, input);
  return {r.out, r.status};
}

}  // namespace

TEST(HttpCli, SendPrintsTheChosenParts) {
  http_test::RawServer server([](const std::string&, int) {
    return std::string("HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\nContent-Length: 6\r\nConnection: close\r\n\r\n中文");
  });
  auto [body, rc] = run("http send --url " + server.base() + "/a --utf8");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(body, "中文");
  auto [parts, rc2] = run("http send --url " + server.base() + "/a --engine 1 --cookie a=2 --print status,cookie,merged-cookie");
  EXPECT_EQ(rc2, 0);
  EXPECT_EQ(parts, "== status\n200\n== cookie\ns=1\n== merged-cookie\ns=1; a=2\n");
  EXPECT_EQ(server.requests().size(), 2u);

  EXPECT_EQ(run("http send").second, 1);
  EXPECT_EQ(run("http send --url x --print nothing").second, 2);
  EXPECT_EQ(run("http send --url x --method FETCH").second, 2);
}

TEST(HttpCli, AssembleAnalyzeAndCodegen) {
  auto [record, rc] = run("http assemble --url u --method 3 --user-agent '' --accept '' --content-type '' --headers 'A: 1'");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(record,
            "== url\nu\n== method\n3\n== post_data\n\n== cookie\n\n== headers\nA: 1\r\n\n== no_redirect\n0\n"
            "== proxy\n\n== proxy_user\n\n== upload_body\n\n");
  auto [fields, rc2] = run("http analyze", "POST /p HTTP/1.1\nHost: h\nReferer: r\n\nx=1");
  EXPECT_EQ(rc2, 0);
  EXPECT_EQ(fields,
            "== 编辑框_请求地址\nhttp://h/p\n== 编辑框_来源地址\nr\n== 编辑框_Cookie\n\n== 组合框_请求方式\n1\n"
            "== 编辑框_POST参数\nx=1\n== 编辑框_自定义协议头\nHost: h\r\n\n");
  auto [code, rc3] = run("codegen request --url http://a/ --picture");
  EXPECT_EQ(rc3, 0);
  EXPECT_EQ(code.rfind(".版本 2\r\n\r\n.局部变量 Result, 字节集, , , ", 0), 0u) << code;
  EXPECT_NE(code.find("Result ＝ 网页_访问 (\"http://a/\", 0, \"\", \"\", , "), std::string::npos) << code;
}
