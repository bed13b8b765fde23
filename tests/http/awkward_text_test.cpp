// The request page's scans over characters whose trail byte is ASCII punctuation or a letter, and
// over characters outside GBK (four-byte sequences): captures, charsets and code targets keep each
// character whole wherever it stands.
#include <gtest/gtest.h>

#include <string>

#include "codec/codecs.h"
#include "codec/qt_text.h"
#include "http/body_charset.h"
#include "http/capture_analyzer.h"
#include "http/capture_formats.h"
#include "http/code_targets.h"
#include "http/curl_transfer.h"
#include "support/awkward_chars.h"

namespace {

using test_text::kAwkwardChars;

bool has(const Text& text, const Text& part) { return text.find(part) != Text::npos; }

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(AwkwardText, RawCaptureKeepsEveryHeaderAndTheBody) {
  for (const auto& c : kAwkwardChars) {
    SCOPED_TRACE(c.why);
    const Text ch = c.gbk;
    // The Cookie line stands before other headers, as some browsers copy it.
    const http::CaptureFields f = http::analyze_capture("POST /p?q=" + ch + " HTTP/1.1\r\nHost: h" + ch + "\r\nCookie: a=" +
                                                  ch + "\r\nX-A: " + ch + "\\\r\nContent-Type: text/plain\r\n\r\nb=" +
                                                  ch + "\\");
    EXPECT_EQ(f.url, "http://h" + ch + "/p?q=" + ch);
    EXPECT_EQ(f.method, http::method_index("POST"));
    EXPECT_EQ(f.cookie, "a=" + ch);
    EXPECT_TRUE(has(f.custom_headers, "X-A: " + ch + "\\\r\n")) << f.custom_headers;
    EXPECT_EQ(f.content_type.value_or(""), "text/plain");
    EXPECT_EQ(f.post_data.value_or(""), "b=" + ch + "\\");
    EXPECT_EQ(http::canonical_header_name("x-" + ch + "-y"), "X-" + ch + "-Y");
  }
}

TEST(AwkwardText, CurlCommandsComeBackWhole) {
  for (const auto& c : kAwkwardChars) {
    SCOPED_TRACE(c.why);
    const Text ch = c.gbk;
    const Text url = "http://h/" + ch;
    const Text header = "X-A: " + ch;
    const Text data = "d=" + ch;
    const Text path = "/tmp/" + ch + "x.txt";
    for (const bool cmd : {false, true}) {
      // A console reads two-byte pairs only, so the cmd form never carries a four-byte sequence.
      if (cmd && !http::cmd_line_can_carry(ch)) continue;
      SCOPED_TRACE(cmd ? "cmd" : "bash");
      auto q = [&](const Text& t) { return cmd ? http::cmd_quote(t) : http::bash_quote(t); };
      const Text line = "curl " + q(url) + " -H " + q(header) + " --data-raw " + q(data) + " -x " +
                        q("http://u@p" + ch + ":8");
      http::CaptureReading r = http::read_capture(line);
      ASSERT_EQ(r.format, cmd ? http::CaptureFormat::curl_cmd : http::CaptureFormat::curl_bash) << r.problem;
      EXPECT_EQ(r.fields.url, url);
      EXPECT_TRUE(has(r.fields.custom_headers, header + "\r\n")) << r.fields.custom_headers;
      EXPECT_EQ(r.fields.post_data.value_or(""), data);
      EXPECT_EQ(r.fields.proxy_text.value_or(""), "p" + ch + ":8[u]");
      EXPECT_TRUE(r.skipped.empty());

      r = http::read_capture("curl " + q(url) + " -F " + q("f=@" + path));
      ASSERT_NE(r.format, http::CaptureFormat::unknown) << r.problem;
      EXPECT_EQ(r.fields.upload_path.value_or(""), path);
      EXPECT_TRUE(has(r.fields.post_data.value_or(""), "filename=\"" + ch + "x.txt\"")) << *r.fields.post_data;

      // A short option that is not one brings its whole character into the skipped list.
      r = http::read_capture("curl " + q(url) + " -" + ch);
      EXPECT_EQ(r.skipped, std::vector<Text>{"-" + ch});
    }
  }
}

TEST(AwkwardText, CodeTargetsReadBackAsTheRequestTheyWrite) {
  for (const auto& c : kAwkwardChars) {
    SCOPED_TRACE(c.why);
    const Text ch = c.gbk;
    http::WireRequest w;
    w.method = "POST";
    w.url = "http://h/";
    w.header_lines = {"X-A: " + ch + "\\", "Content-Type: text/plain"};
    w.has_body = true;
    w.body = bytes_of("b=" + ch + "\\");
    for (const auto target : {http::CodeTarget::curl_bash, http::CodeTarget::curl_cmd}) {
      const Text code = http::wire_code(w, target);
      // The cmd form carries a body a console cannot type through a file it writes first.
      if (target == http::CodeTarget::curl_cmd && code[0] == '>') continue;
      const http::CaptureReading r = http::read_capture(code);
      ASSERT_NE(r.format, http::CaptureFormat::unknown) << code;
      EXPECT_TRUE(has(r.fields.custom_headers, "X-A: " + ch + "\\\r\n")) << code;
      EXPECT_EQ(r.fields.post_data.value_or(""), "b=" + ch + "\\") << code;
    }
  }
}

TEST(AwkwardText, DeclaredCharsetsDecodeToProgramText) {
  for (const auto& c : kAwkwardChars) {
    SCOPED_TRACE(c.why);
    const Text ch = c.gbk;
    const std::string page = std::string("<p>") + c.utf8 + "\\</p>";
    EXPECT_EQ(http::decode_body_text(bytes_of(page), "Content-Type: text/html; charset=utf-8"), "<p>" + ch + "\\</p>");
    const std::string meta = "<meta charset=\"utf-8\">" + page;
    http::BodyCharset used;
    EXPECT_EQ(http::decode_body_text(bytes_of(meta), "Content-Type: text/html", &used),
              "<meta charset=\"utf-8\">" + page.substr(0, 3) + ch + "\\</p>");
    EXPECT_EQ(used.source, http::CharsetSource::meta);
  }
}

}  // namespace
