// moheng-cli text: the page's button lines for the same input, line ends as the box gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "codec/encoding_ops.h"
#include "codec/qt_text.h"
#include "support/cli_runner.h"

namespace {

using Result = testing_support::CliResult;

Result run(const std::string& args, const std::string& input) { return testing_support::run_cli("text " + args, input); }

// Standard output of a shell command line; the test fails when it cannot be run.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

std::string without_line_ends(std::string s) {
  std::erase(s, '\r');
  std::erase(s, '\n');
  return s;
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
  for (const char* args : {"text base64-encode --text abc", "regex match a --text aaa", "--help",
                           "codegen regex simple", "text --help"}) {
    const Result r = testing_support::run_cli_writing_to("/dev/full", args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("cannot write the output"), std::string::npos) << args << ": " << r.err;
  }
}

TEST(TextCli, GbkBase64PassesAnyBytesAsCoreutilsDoes) {
  std::string high;
  for (int c = 0x80; c <= 0xFF; ++c) high += static_cast<char>(c);
  std::string all;
  for (int i = 0; i < 1000; ++i) all += static_cast<char>((i * 151 + 7) & 0xFF);
  const std::string inputs[] = {
      std::string(1, '\0'), std::string("a\0b\0", 4), "\n", "\r\n\n\r", "line one\nline two\n", high,
      std::string("\0\r\n\x80\xFF", 5) + high + std::string(40, '\0'), all,
  };
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "moheng_text_cli_binary.bin";
  const std::string gbk_labels[] = {codec::gbk("不去空白字节集："), codec::gbk("去空白字节集：")};
  for (const std::string& in : inputs) {
    std::ofstream(file, std::ios::binary) << in;
    const std::string coreutils = shell("base64 -w0 < '" + file.string() + "'");
    ASSERT_FALSE(coreutils.empty());
    const Result plain = run("base64-encode --gbk", in);
    EXPECT_EQ(plain.out, coreutils + "\r\n") << coreutils;
    const Result fast = run("base64-encode --fast --gbk", in);
    EXPECT_EQ(without_line_ends(fast.out), coreutils);
    for (size_t at = 64; at < fast.out.size(); at += 66) EXPECT_EQ(fast.out.substr(at, 2), "\r\n") << at;
    // Back from coreutils' text and from our own lines: every byte, zero bytes and line ends included.
    for (const std::string& encoded : {coreutils, fast.out}) {
      EXPECT_EQ(run("base64-decode --fast --gbk", encoded).out, in + "\r\n") << coreutils;
    }
    std::string kept = in;
    while (!kept.empty() && kept.back() == '\0') kept.pop_back();
    EXPECT_EQ(run("base64-decode --gbk", coreutils).out, gbk_labels[0] + in + "\r\n" + gbk_labels[1] + kept + "\r\n");
  }
  std::filesystem::remove(file);
  // Without --gbk the box's view holds: the text ends at its first zero byte.
  EXPECT_EQ(run("base64-decode --fast", "YQBi").out, "a\r\n");
}

TEST(TextCli, APipeLongerThanOneReadComesThroughWhole) {
  // Standard input from a pipe (no size known ahead) of several megabytes, every byte value.
  const std::string source = "head -c 7000001 /dev/urandom > '" +
                             (std::filesystem::temp_directory_path() / "moheng_text_cli_pipe.bin").string() + "'";
  const std::string file = (std::filesystem::temp_directory_path() / "moheng_text_cli_pipe.bin").string();
  shell(source);
  const std::string ours =
      shell("cat '" + file + "' | '" MOHENG_CLI "' text base64-encode --fast --gbk | tr -d '\\r\\n' | md5sum");
  const std::string coreutils = shell("cat '" + file + "' | base64 -w0 | md5sum");
  EXPECT_EQ(ours, coreutils);
  const std::string back =
      shell("base64 -w0 < '" + file + "' | '" MOHENG_CLI "' text base64-decode --fast --gbk | head -c -2 | md5sum");
  EXPECT_EQ(back, shell("md5sum < '" + file + "'"));
  std::filesystem::remove(file);
}
