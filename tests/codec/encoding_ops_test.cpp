/*
 * Tests the text-conversion operations behind the encoding page: the digest lines, each button's
 * output lines in plain and fast mode, which buttons fast mode changes, and whether the piecewise
 * writer joins to the same text as the whole-output call. Inputs pass through gbk() so the codecs
 * receive GBK bytes, as the page supplies them.
 */
#include "codec/encoding_ops.h"

#include <gtest/gtest.h>

#include "codec/qt_text.h"

using namespace codec;

namespace {
// Shorthand that converts the literal with gbk() before calling encoding_output; fast mode is off
// unless asked for.
Text out(EncodingButton b, const char* in, bool fast = false) { return encoding_output(b, gbk(in), fast); }
}  // namespace

TEST(EncodingPage, DigestLines) {
  // An empty input still yields all five lines. Each MD5 appears in lower case under the plain
  // labels and in upper case under the _中文 ones.
  EXPECT_EQ(digest_lines(""),
            gbk("MD4：31D6CFE0D16AE931B73C59D7E0C089C0\r\n"
                "MD5(32)：d41d8cd98f00b204e9800998ecf8427e\r\n"
                "MD5(16)：8f00b204e9800998\r\n"
                "MD5(32)_中文：D41D8CD98F00B204E9800998ECF8427E\r\n"
                "MD5(16)_中文：8F00B204E9800998\r\n"));
  // The 16-character MD5 is the middle of the 32-character one: characters 9 to 24 of
  // 900150983cd24fb0d6963f7d28e17f72 give 3cd24fb0d6963f7d.
  EXPECT_EQ(digest_lines("abc"),
            gbk("MD4：A448017AAF21D8525FC10AE87AA6729D\r\n"
                "MD5(32)：900150983cd24fb0d6963f7d28e17f72\r\n"
                "MD5(16)：3cd24fb0d6963f7d\r\n"
                "MD5(32)_中文：900150983CD24FB0D6963F7D28E17F72\r\n"
                "MD5(16)_中文：3CD24FB0D6963F7D\r\n"));
  // The digests are over the GBK bytes.
  EXPECT_NE(digest_lines(gbk("中")).find(gbk("MD5(32)：")), Text::npos);
}

TEST(EncodingPage, ButtonLines) {
  struct Case { EncodingButton b; const char* in; bool fast; const char* lines; };
  const Case cases[] = {
      {EncodingButton::UrlEncode, "a b", false, "不编码数字：a%20b\r\n编码数字：%61%20%62\r\n"},
      {EncodingButton::UrlEncodeUtf8, "中", false, "不编码数字：%E4%B8%AD\r\n编码数字：%E4%B8%AD\r\n"},
      {EncodingButton::UrlDecode, "%d6%d0+", false, "中+\r\n"},
      {EncodingButton::UrlDecodeUtf8, "%E4%B8%AD", false, "中\r\n"},
      {EncodingButton::Base64Encode, "abc", false, "YWJj\r\n"},
      {EncodingButton::Base64Encode, "abc", true, "YWJj\r\n\r\n"},
      {EncodingButton::Base64Encode, "", true, "\r\n"},
      {EncodingButton::Base64Decode, "YQ", false, "不去空白字节集：a\r\n去空白字节集：a\r\n"},
      {EncodingButton::Base64Decode, "YWJj\r\n", true, "abc\r\n"},
      {EncodingButton::Base64Decode, "YW*j", true, "\r\n"},
      {EncodingButton::Escape, "中 a'", false, "%u4E2D%20a'\r\n"},
      {EncodingButton::Unescape, "\\u4e2d\\u6587", false, "中文\r\n"},
      {EncodingButton::UnicodeEncode, "中", false,
       "编码_Ansi到Unicode：-N\r\n编码_Ansi到Unicode_文本型：&#20013\r\n编码_Utf8到Unicode：FDFF0000\r\n"},
      {EncodingButton::UnicodeDecode, "&#20013", false,
       // The entity's bytes read as UTF-16 units are three characters outside GBK, kept as GB18030.
       "编码_Unicode到Ansi：\u2326\u3032\u3130\r\n编码_Unicode到Ansi_文本型：中\r\n编码_Unicode到Utf8：E2839ECC81\r\n"},
      {EncodingButton::Utf8Encode, "2D4E", false, "编码_gb2312到utf8：2D4E\r\n编码_Unicode到Utf8：E4B8AD\r\n"},
      {EncodingButton::Utf8Decode, "E4B8AD", false, "编码_utf8到gb2312：E4B8AD\r\n编码_Utf8到Unicode：2D4E0000\r\n"},
  };
  // The input is streamed into the failure message, so a mismatch names its case.
  for (const auto& c : cases) EXPECT_EQ(out(c.b, c.in, c.fast), gbk(c.lines)) << c.in;
  // Fast URL encoding shows the UTF-8 form on both lines, unconverted.
  EXPECT_EQ(out(EncodingButton::UrlEncode, "中", true), "Ansi: \xE4\xB8\xAD\r\nGB2312: \xE4\xB8\xAD\r\n");
  // Raw UTF-8 bytes go in without gbk(), and both labelled lines show the decoded character in
  // GBK.
  EXPECT_EQ(encoding_output(EncodingButton::UrlDecode, "\xE4\xB8\xAD", true), gbk("Ansi: 中\r\nGB2312: 中\r\n"));
  EXPECT_EQ(out(EncodingButton::UrlDecodeUtf8, "中", true), "Ansi: ??\r\nGB2312: ??\r\n");
}

TEST(EncodingPage, FastModeTouchesOnlyUrlAndBase64) {
  for (const auto& info : encoding_buttons()) {
    // This relies on enum order: only the buttons up to Base64Decode have a fast form, so their
    // outputs must differ with the flag and all others must match.
    const bool has_fast = info.id <= EncodingButton::Base64Decode;
    EXPECT_EQ(out(info.id, "a b", true) != out(info.id, "a b", false), has_fast) << info.command;
  }
  EXPECT_EQ(encoding_buttons().size(), 13u);
}

TEST(EncodingPage, PiecesWrittenOutMakeTheSameText) {
  // The command line writes the lines a piece at a time; joined they must be the page's text.
  const char* const inputs[] = {"", "中文 a\r\nb", "E4B8AD3DD800DE0000", "YWJj\r\nAA==", "%E4%B8%AD+"};
  for (const auto& info : encoding_buttons()) {
    for (const char* in : inputs) {
      for (const bool fast : {false, true}) {
        Text joined;
        // Pieces are appended in the order the writer emits them. The same fourth argument goes to
        // both calls, so the comparison is like for like.
        write_encoding_output(info.id, gbk(in), fast, true, [&](std::string_view piece) { joined.append(piece); });
        EXPECT_EQ(joined, encoding_output(info.id, gbk(in), fast, true)) << info.command << " " << in;
      }
    }
  }
  // Long enough for the hexadecimal line to come in several pieces.
  const Text big(300000, 'E');
  Text joined;
  size_t pieces = 0;
  // 300000 hex digits make the decoded line long enough to need splitting, and the count of more
  // than 6 pieces proves the split took place.
  write_encoding_output(EncodingButton::Utf8Decode, big, false, false, [&](std::string_view piece) {
    joined.append(piece);
    ++pieces;
  });
  EXPECT_GT(pieces, 6u);
  EXPECT_EQ(joined, encoding_output(EncodingButton::Utf8Decode, big, false));
}
