// moheng-cli text: the page's button lines for the same input, line ends as the box gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

TEST(TextCli, AwkwardCharactersComeThroughTheButtons) {
  // The escape and unescape buttons with characters whose trail byte is a backslash, line breaks,
  // a Windows path and characters outside GBK: JavaScript's escape of the text itself, and back.
  const struct {
    const char* button;
    std::string in, out;
  } cases[] = {
      {"unescape", "誠u4e2d", "誠u4e2d\r\n"},
      {"unescape", "誠\\u4e2d", "誠中\r\n"},
      {"unescape", "%uD83D%uDE00\\ud842\\udfb7", "😀𠮷\r\n"},
      {"escape", "C:\\temp", "C%3A%5Ctemp\r\n"},
      {"escape", "a\nb", "a%0D%0Ab\r\n"},
      {"escape", "誠😀'", "%u8AA0%uD83D%uDE00'\r\n"},
      {"url-encode-utf8", "😀", "不编码数字：%F0%9F%98%80\r\n编码数字：%F0%9F%98%80\r\n"},
      {"url-decode-utf8", "%F0%A0%AE%B7", "𠮷\r\n"},
      {"url-encode", "😀", "不编码数字：%949%FC6\r\n编码数字：%94%39%FC%36\r\n"},
      {"url-decode", "%94%39%FC%36", "😀\r\n"},
  };
  for (const auto& c : cases) {
    const Result r = run(c.button, c.in);
    EXPECT_EQ(r.status, 0) << c.button << " " << c.in;
    EXPECT_EQ(r.out, c.out) << c.button << " " << c.in;
  }
}

TEST(TextCli, AWriteErrorIsAFailure) {
  // Every command writes through one writer: output that cannot be written ends with status 1 and
  // the reason on stderr, whether the answer is one line or a help text.
  for (const std::string args : {"text base64-encode --text abc", "regex match a --text aaa", "--help",
                                 "codegen regex simple", "text --help"}) {
    const std::string err_path = testing::TempDir() + "text_cli_err." + std::to_string(getpid());
    const std::string cmd = std::string(MOHENG_CLI) + " " + args + " </dev/null >/dev/full 2>" + err_path;
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << args;
    std::ifstream err(err_path);
    const std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("cannot write the output"), std::string::npos) << args << ": " << message;
  }
}
