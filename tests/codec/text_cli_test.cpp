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
  for (const char* args : {"text base64-encode --text abc", "regex match a --text aaa", "--help",
                           "codegen regex simple", "text --help"}) {
    const Result r = testing_support::run_cli_writing_to("/dev/full", args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("cannot write the output"), std::string::npos) << args << ": " << r.err;
  }
}
