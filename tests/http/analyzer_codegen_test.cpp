// Capture analyzer, request code generator and the result presentation of a run.
#include <gtest/gtest.h>

#include "codec/qt_text.h"
#include "http/capture_analyzer.h"
#include "http/request_codegen.h"
#include "http/test_run.h"

using namespace http;
using codec::gbk;

TEST(CaptureAnalyzer, AbsoluteAddressPost) {
  const CaptureFields f = analyze_capture(
      "POST http://a.b/c HTTP/1.1\r\nHost: a.b\r\nUser-Agent: UA\r\nAccept-Language: en\r\nAccept: */*\r\n"
      "Content-Type: text/plain\r\nCookie: k=v \r\n\r\nx=1&y=2");
  EXPECT_EQ(f.url, "http://a.b/c");
  EXPECT_EQ(f.method, 1);
  EXPECT_EQ(f.custom_headers, "Host: a.b\r\nAccept-Language: en\r\n");
  EXPECT_EQ(f.user_agent, "UA");
  EXPECT_EQ(f.accept, "*/*");
  EXPECT_EQ(f.content_type, "text/plain");
  EXPECT_FALSE(f.referer.has_value());
  EXPECT_EQ(f.cookie, "k=v");
  EXPECT_EQ(f.post_data, "x=1&y=2");
}

TEST(CaptureAnalyzer, Cases) {
  const struct {
    Text raw, url;
    int method;
    Text custom, cookie;
    std::optional<Text> post;
  } cases[] = {
      {"GET /c HTTP/1.1\r\nHost: a.b\r\nReferer: https://a.b/\r\n\r\n", "https://a.b/c", 0, "Host: a.b\r\n", "", std::nullopt},
      // Any protocol version ends the request line (a browser's HTTP/2 capture keeps its path).
      {"GET /p?q=1 HTTP/2\r\nHost: h.example\r\n", "http://h.example/p?q=1", 0, "Host: h.example\r\n", "", std::nullopt},
      {"GET /x HTTP/2", "/x", 0, "", "", std::nullopt},
      {"CONNECT h:443 HTTP/1.1\r\n", "", 0, "", "", std::nullopt},
      {"CONNECT /h HTTP/1.1\r\n", "/h", 7, "", "", std::nullopt},
      // Headers after the cookie are not read; the body then has no empty line after the cookie.
      {"POST /f HTTP/1.1\r\nCookie: a=1\r\nX-Late: 1\r\n\r\nbody", "/f", 1, "", "a=1", Text("")},
      {"POST /f HTTP/1.1\nX: 1\n\nb=2\n", "/f", 1, "X: 1\r\n", "", Text("b=2")},  // bare LF line ends
      {"not a request", "", 0, "", "", std::nullopt},
      {"", "", 0, "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const CaptureFields f = analyze_capture(c.raw);
    EXPECT_EQ(f.url, c.url) << c.raw;
    EXPECT_EQ(f.method, c.method) << c.raw;
    EXPECT_EQ(f.custom_headers, c.custom) << c.raw;
    EXPECT_EQ(f.cookie, c.cookie) << c.raw;
    EXPECT_EQ(f.post_data, c.post) << c.raw;
  }
}

TEST(RequestCodegen, CommandTable) {
  const struct {
    int engine;
    bool picture, utf8, usc2;
    const char* command;
    const char* type;
  } rows[] = {
      {0, true, true, true, "网页_访问 (", "字节集"},         {0, false, true, true, "网页_访问u_usc2 (", "文本型"},
      {0, false, true, false, "网页_访问u (", "文本型"},      {0, false, false, true, "网页_访问s_usc2 (", "文本型"},
      {0, false, false, false, "网页_访问s (", "文本型"},     {1, true, false, false, "网页_访问_对象 (", "字节集"},
      {1, false, true, true, "网页_访问_对象u_usc2 (", "文本型"}, {1, false, false, false, "网页_访问_对象s (", "文本型"},
  };
  for (const auto& r : rows) {
    RequestPage p;
    p.engine = r.engine;
    p.picture = r.picture;
    p.utf8 = r.utf8;
    p.usc2 = r.usc2;
    RequestSpec s;
    const Text code = request_code(p, s, "D");
    EXPECT_NE(code.find(gbk(std::string("Result ＝ ") + r.command)), Text::npos) << r.command;
    EXPECT_NE(code.find(gbk(std::string(".局部变量 Result, ") + r.type + ", , , ")), Text::npos) << r.type;
  }
}

TEST(RequestCodegen, WithoutRedirectFullText) {
  RequestPage p;
  p.url = "http://a.b/c";
  p.user_agent = "UA";
  p.accept.clear();
  p.content_type.clear();
  p.referer = "r";
  p.cookie = "k=v";
  p.post_data = "x=1";
  p.method = 1;
  RequestSpec s;
  EXPECT_EQ(request_code(p, s, "http://dl.moheng.example/"),
            gbk(".版本 2\r\n\r\n.局部变量 Result, 文本型, , , 本套代码必须配合墨衡模块使用，下载地址 http://dl.moheng.example/\r\n"
                "\r\n\r\nResult ＝ 网页_访问s (\"http://a.b/c\", 1, \"x=1\", \"k=v\", , \"Referer:r\"+#换行符+\"User-Agent:UA\"+#换行符+\"\","
                ", ,,)‘Cookie只要填提交的Cookie即可，设一个程序集变量，会自动合并\r\n"));
  p.engine = 1;
  const Text object = request_code(p, s, "D");
  EXPECT_EQ(object.substr(object.size() - 4), "\r\n\r\n");
  EXPECT_NE(object.find(gbk(", , ,)‘Cookie")), Text::npos);
}

TEST(RequestCodegen, RedirectFollowUpAndForgedCall) {
  RequestPage p;
  p.url = "h/{time13}";
  p.user_agent = "UA";
  p.accept.clear();
  p.content_type.clear();
  p.cookie = "c=1";
  p.no_redirect = true;
  p.fake_ip2 = true;
  RequestSpec s;
  const Text code = request_code(p, s, "D");
  EXPECT_NE(code.find(gbk(".局部变量 Result_Location, 文本型\r\n")), Text::npos);
  EXPECT_NE(code.find(gbk("\"User-Agent:UA\"+#换行符+网页_伪装IP2(),Result_Location, 真,,)")), Text::npos) << code;
  EXPECT_EQ(code.find("X-Forwarded-For"), Text::npos);
  EXPECT_TRUE(code.find("\"h/1") != Text::npos && code.find("{time13}") == Text::npos);
  const Text tail = gbk("\r\nResult_Location ＝ 删首尾空 (文本_取出中间文本 (Result_Location, “Location:”, #换行符))\r\n"
                        "输出调试文本 (Result_Location)\r\nResult ＝ 网页_访问s (Result_Location,,,\"c=1\")‘Cookie只要填提交的"
                        "Cookie即可，设一个程序集变量，会自动合并\r\n输出调试文本 (Result)");
  ASSERT_GE(code.size(), tail.size());
  EXPECT_EQ(code.substr(code.size() - tail.size()), tail);

  EXPECT_EQ(header_expression("A:1\r\nX-Forwarded-For:1\r\n", true, false), gbk("A:1\"+#换行符+网页_伪装IP()"));
  EXPECT_EQ(header_expression("", false, false), "\"");
}

TEST(Presentation, DecodingAndPictures) {
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文 in UTF-8
  const Bytes body(utf8.begin(), utf8.end());
  EXPECT_EQ(present_body(body, true, false), gbk("中文"));
  const Text mojibake = present_body(body, false, false);
  EXPECT_EQ(mojibake, utf8);  // shown as GBK bytes as they came
  EXPECT_EQ(redecode_utf8(mojibake), gbk("中文"));
  EXPECT_EQ(present_body(Bytes{'a', 0, 'b'}, false, false), "a");
  EXPECT_EQ(present_body(Bytes{'\\', 'u', '4', 'e', '2', 'd', '!'}, false, true), gbk("中!"));

  // A JSON answer carrying a JPEG as a data address with escaped slashes.
  const Bytes jpeg_head{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46};
  EXPECT_EQ(base64_image_bytes("DATA:image/JPG;base64,/9j/4AAQSkZJRg=="), jpeg_head);
  EXPECT_EQ(base64_image_bytes("data:image/jpg;base64,\\/9j\\/4AAQSkZJRg=="), jpeg_head);
  EXPECT_EQ(base64_image_bytes("AAA="), (Bytes{0, 0}));  // trailing zero bytes are kept
}
