// moheng-cli text: the page's button lines for the same input, line ends as the box gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "codec/encoding_ops.h"
#include "codec/qt_text.h"

namespace {

struct Result {
  int status;
  std::string out;
};

Result run(const std::string& args, const std::string& input) {
  // Each test runs as its own process beside the others, so the input file carries the process id.
  const std::string in_path = testing::TempDir() + "text_cli_input." + std::to_string(getpid());
  std::ofstream(in_path, std::ios::binary) << input;
  const std::string cmd = std::string(MOHENG_CLI) + " text " + args + " < " + in_path + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  Result r{-1, {}};
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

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
