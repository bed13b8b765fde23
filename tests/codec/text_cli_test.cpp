// moheng-cli text: the page's button lines for the same input, line ends as the box gives them.
#include <gtest/gtest.h>

#include <string>

#include "codec/encoding_ops.h"
#include "codec/qt_text.h"
#include "support/cli_runner.h"

namespace {

using Result = testing_support::CliResult;

Result run(const std::string& args, const std::string& input) { return testing_support::run_cli("text " + args, input); }

}  // namespace

TEST(TextCli, EveryButtonPrintsThePageLines) {
  const std::string input = "a b\n中%u4E2D";
  const Text box = codec::gbk("a b\r\n中%u4E2D");  // the box reads line feeds back as CR LF
  for (const auto& info : codec::encoding_buttons()) {
    for (bool fast : {false, true}) {
      const Result r = run(std::string(info.command) + (fast ? " --fast" : ""), input);
      EXPECT_EQ(r.status, 0) << info.command;
      EXPECT_EQ(r.out, codec::utf8(codec::encoding_output(info.id, box, fast))) << info.command << " " << fast;
    }
  }
}

TEST(TextCli, GbkModeAndUsageErrors) {
  const Result r = run("url-decode --gbk", "%D6%D0");
  EXPECT_EQ(r.out, "\xD6\xD0\r\n");
  EXPECT_EQ(run("base64-encode --text abc", "").out, "YWJj\r\n");
  EXPECT_EQ(run("no-such-button", "").status, 2);
  EXPECT_EQ(run("digest --bogus", "").status, 2);
  EXPECT_EQ(run("digest extra", "").status, 2);
}
