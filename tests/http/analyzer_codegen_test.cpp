// Capture analyzer, request code generator and the result presentation of a run.
#include <gtest/gtest.h>

#include <algorithm>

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
      {"CONNECT h:443 HTTP/1.1\r\n", "h:443", 7, "", "", std::nullopt},
      {"CONNECT /h HTTP/1.1\r\n", "/h", 7, "", "", std::nullopt},
      // Headers after the cookie are read as well, and the body is what follows the empty line.
      {"POST /f HTTP/1.1\r\nCookie: a=1\r\nX-Late: 1\r\n\r\nbody", "/f", 1, "X-Late: 1\r\n", "a=1", Text("body")},
      {"POST /f HTTP/1.1\nX: 1\n\nb=2\n", "/f", 1, "X: 1\r\n", "", Text("b=2")},  // bare LF line ends
      // A query that holds "http" keeps the method and the path.
      {"POST /api?next=http://x/y HTTP/1.1\r\nHost: h\r\n\r\nq=1", "http://h/api?next=http://x/y", 1, "Host: h\r\n",
       "", Text("q=1")},
      // A body that holds an empty line of its own keeps it.
      {"POST /f HTTP/1.1\r\nCookie: c=1\r\n\r\npart1\r\n\r\nc=1\r\n\r\npart2", "/f", 1, "", "c=1",
       Text("part1\r\nc=1\r\npart2")},
      // Cookie lines split over the head keep every part.
      {"GET /c HTTP/1.1\r\nCookie: a=1\r\nX: 1\r\nCookie: b=2\r\n", "/c", 0, "X: 1\r\n", "a=1; b=2", std::nullopt},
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

TEST(CaptureAnalyzer, FirefoxOrderKeepsEveryHeaderAndTheBody) {
  // Firefox puts the cookie before the Sec-Fetch lines.
  const CaptureFields f = analyze_capture(
      "POST https://shop.example/cart HTTP/1.1\r\nHost: shop.example\r\nUser-Agent: FF\r\nAccept: */*\r\n"
      "Cookie: sid=9\r\nContent-Type: application/json\r\nSec-Fetch-Mode: cors\r\nReferer: https://shop.example/\r\n"
      "\r\n{\"item\":1}");
  EXPECT_EQ(f.url, "https://shop.example/cart");
  EXPECT_EQ(f.cookie, "sid=9");
  EXPECT_EQ(f.content_type, "application/json");
  EXPECT_EQ(f.referer, "https://shop.example/");
  EXPECT_EQ(f.custom_headers, "Host: shop.example\r\nSec-Fetch-Mode: cors\r\n");
  EXPECT_EQ(f.post_data, "{\"item\":1}");
}

TEST(CaptureAnalyzer, FirstHostCountsHoweverManyFollow) {
  Text raw = "GET /p HTTP/1.1\r\n";
  for (int i = 0; i < 40000; ++i) raw += "Host: h" + std::to_string(i) + "\r\n";
  const CaptureFields f = analyze_capture(raw);
  EXPECT_EQ(f.url, "http://h0/p");
  EXPECT_EQ(f.custom_headers.size(), raw.size() - std::string("GET /p HTTP/1.1\r\n").size());
}

TEST(CaptureAnalyzer, TrailBytesAreNotTakenForHeaderNames) {
  // 0x81 0x55 is one character whose second byte is "U": it does not start "User-Agent:".
  const CaptureFields f = analyze_capture("GET /x HTTP/1.1\r\nX-Note: \x81User-Agent: y\r\nHost: \xD5\x5C\r\n");
  EXPECT_FALSE(f.user_agent.has_value());
  EXPECT_EQ(f.custom_headers, "X-Note: \x81User-Agent: y\r\nHost: \xD5\x5C\r\n");
  EXPECT_EQ(f.url, "http://\xD5\x5C/x");
}

// Whether text is one Easy Language text expression: literals, #constants, 字符 (N) and calls of
// the module, joined by "+", with every quote closed and no line break outside the constants.
bool well_formed(const Text& e) {
  const Text chr = gbk("字符 (");
  size_t i = 0;
  for (;;) {
    if (i >= e.size()) return false;  // an expression cannot end where a term is expected
    if (e[i] == '"') {
      const size_t close = e.find('"', i + 1);
      if (close == Text::npos) return false;
      const Text inside = e.substr(i + 1, close - i - 1);
      if (inside.find_first_of("\r\n") != Text::npos) return false;
      i = close + 1;
    } else if (e[i] == '#') {
      const size_t end = std::min(e.find('+', i), e.size());
      if (e.substr(i, end - i).find_first_of("\"\r\n") != Text::npos) return false;
      i = end;
    } else if (e.compare(i, chr.size(), chr) == 0) {
      const size_t close = e.find(')', i);
      if (close == Text::npos) return false;
      i = close + 1;
    } else {
      const size_t call = e.find("()", i);
      if (call == Text::npos || e.find_first_of("\"+", i) < call) return false;
      i = call + 2;
    }
    if (i == e.size()) return true;
    if (e[i] != '+') return false;
    ++i;
  }
}

TEST(RequestCodegen, EveryHeaderExpressionIsWellFormedAndCarriesTheTypedLines) {
  const struct {
    Text typed;
    bool fake1, fake2;
    Text want;
  } cases[] = {
      {"", false, false, "\"\""},
      {"Referer:x\r\nUser-Agent:y\r\n", false, false, gbk("\"Referer:x\"+#换行符+\"User-Agent:y\"+#换行符+\"\"")},
      // A typed X-Forwarded-For line with no box ticked stays a header like any other.
      {"A:1\r\nX-Forwarded-For:9.9.9.9\r\n", false, false, gbk("\"A:1\"+#换行符+\"X-Forwarded-For:9.9.9.9\"+#换行符+\"\"")},
      // A forged-address box with no other header is the call alone.
      {"", true, false, gbk("网页_伪装IP()")},
      {"", false, true, gbk("网页_伪装IP2()")},
      {"A:1\r\n", true, false, gbk("\"A:1\"+#换行符+网页_伪装IP()")},
      {"A:1", false, true, gbk("\"A:1\"+#换行符+网页_伪装IP2()")},
      {"X-Forwarded-For:1\r\n", true, false, gbk("\"X-Forwarded-For:1\"+#换行符+网页_伪装IP()")},
      // Quotes and lone line ends become constants; a trail byte 0x5C stays inside its character.
      {"X-J:{\"a\":1}\r\n", false, false, gbk("\"X-J:{\"+#引号+\"a\"+#引号+\":1}\"+#换行符+\"\"")},
      {"A\nB\rC", false, false, gbk("\"A\"+字符 (10)+\"B\"+字符 (13)+\"C\"")},
      {"X:\xD5\x5C\r\n", false, false, "\"X:\xD5\x5C\"+" + gbk("#换行符") + "+\"\""},
  };
  for (const auto& c : cases) {
    const Text e = header_expression(c.typed, c.fake1, c.fake2);
    EXPECT_EQ(e, c.want) << c.typed;
    EXPECT_TRUE(well_formed(e)) << e;
  }
}

TEST(RequestCodegen, SnippetsAreWellFormedWithQuotesAndForgedBoxes) {
  const struct {
    const char* name;
    Text data, custom;
    bool fake1, fake2;
  } cases[] = {
      {"json body", "{\"a\":\"b\"}", "", false, false},
      {"typed forwarded-for, no box", "x=1", "X-Forwarded-For: 1.2.3.4", false, false},
      {"forged box, no other header", "", "", true, false},
      {"both kinds", "a\r\nb", "X-Forwarded-For: 1.2.3.4", false, true},
  };
  for (const auto& c : cases) {
    RequestPage p;
    p.url = "http://a.b/";
    p.user_agent.clear();
    p.accept.clear();
    p.content_type.clear();
    p.post_data = c.data;
    p.custom_headers = c.custom;
    p.fake_ip = c.fake1;
    p.fake_ip2 = c.fake2;
    RequestSpec s;
    const Text code = request_code(p, s, "D");
    // The arguments of the call: between "(" after the command and the closing ")" before the remark.
    const size_t open = code.find(gbk("网页_访问s ("));
    const size_t close = code.find(gbk(")‘Cookie"));
    ASSERT_TRUE(open != Text::npos && close != Text::npos) << c.name;
    const Text args = code.substr(open + gbk("网页_访问s (").size(), close - open - gbk("网页_访问s (").size());
    // Split at the commas that stand outside literals.
    std::vector<Text> parts(1);
    bool in_literal = false;
    for (char ch : args) {
      if (ch == '"') in_literal = !in_literal;
      if (ch == ',' && !in_literal) parts.emplace_back();
      else parts.back() += ch;
    }
    EXPECT_FALSE(in_literal) << c.name << ": " << args;
    ASSERT_GE(parts.size(), 6u) << c.name;
    for (Text& part : parts) {
      while (!part.empty() && part.front() == ' ') part.erase(part.begin());
      while (!part.empty() && part.back() == ' ') part.pop_back();
    }
    for (int k : {0, 2, 3, 5}) EXPECT_TRUE(well_formed(parts[k])) << c.name << " argument " << k << ": " << parts[k];
    if (!c.custom.empty()) EXPECT_NE(parts[5].find("X-Forwarded-For: 1.2.3.4"), Text::npos) << c.name;
    if (c.fake1 || c.fake2) EXPECT_NE(parts[5].find(gbk("网页_伪装IP")), Text::npos) << c.name;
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
