// Capture texts as browsers and tools copy them, against the page fields they must fill.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "codec/qt_text.h"
#include "http/capture_formats.h"
#include "http/code_targets.h"
#include "http/shell_words.h"

namespace {

using http::CaptureFormat;

// Reads a fixture in binary mode so CRLF and raw bytes reach the reader unchanged. A file that
// cannot be opened gives an empty string, which the reader refuses (see the empty entry in the
// refusal table), so a missing fixture shows up as a format mismatch.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(HTTP_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One pasted capture and what each page field must hold after reading it. `text` is converted to
// GBK before reading, and every field read back is converted to UTF-8 before it is compared.
struct Expect {
  const char* name;
  std::string text;  // UTF-8, as pasted
  CaptureFormat format;
  const char* url;
  // Index of the method box. These cases give 0 for GET, 1 for POST and 3 for PUT (from -XPUT).
  int method;
  const char* cookie;
  // A nullopt member means the field must come back without a value. A value means it must be
  // present and equal to that value.
  std::optional<const char*> user_agent, referer, content_type, accept, post_data;
  // Entries end in "\r\n", so each must match a whole header line as the box stores it, with the
  // name in its stored capitalisation.
  std::vector<const char*> custom_has;   // lines the extra-header box must hold
  // Bare texts such as "Cookie", "br" or ":path" that must appear nowhere in the box. This catches
  // a header that belongs in its own field, or a value that must be dropped.
  std::vector<const char*> custom_lacks;  // texts it must not hold
  // Checked only when set. A cURL copy without -L expects true, and one with -L expects false.
  std::optional<bool> no_redirect = std::nullopt;
};

// Shared by the bash cURL case and the HTTP/2 case, so both must carry the full string through
// quoting and header lines.
const char kChromeUa[] = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 Safari/537.36";

std::vector<Expect> cases() {
  // Across these cases, lower-case header names come back title-cased in the extra-header box, and
  // Accept-Encoding is kept as plain gzip even when br or zstd were listed. --compressed adds that
  // same line. Repeated cookie lines are joined with "; ". A raw request line gives an http URL
  // built from Host.
  return {
      {"chrome curl bash",
       "curl 'https://www.example.com/api/list?page=2' \\\n"
       "  -H 'accept: application/json, text/plain, */*' \\\n"
       "  -H 'accept-language: zh-CN,zh;q=0.9' \\\n"
       "  -H 'content-type: application/x-www-form-urlencoded' \\\n"
       "  -b 'sid=abc; uid=42' \\\n"
       "  -H 'origin: https://www.example.com' \\\n"
       "  -H 'referer: https://www.example.com/list' \\\n"
       "  -H 'sec-ch-ua: \"Chromium\";v=\"122\", \"Not(A:Brand\";v=\"24\"' \\\n"
       "  -H 'sec-fetch-mode: cors' \\\n"
       "  -H 'user-agent: " + std::string(kChromeUa) + "' \\\n"
       "  --data-raw 'kw=%E4%B8%AD&page=2'",
       CaptureFormat::curl_bash, "https://www.example.com/api/list?page=2", 1, "sid=abc; uid=42", kChromeUa,
       "https://www.example.com/list", "application/x-www-form-urlencoded", "application/json, text/plain, */*",
       "kw=%E4%B8%AD&page=2",
       {"Accept-Language: zh-CN,zh;q=0.9\r\n", "Sec-Ch-Ua: \"Chromium\";v=\"122\", \"Not(A:Brand\";v=\"24\"\r\n",
        "Origin: https://www.example.com\r\n", "Sec-Fetch-Mode: cors\r\n"},
       {"Cookie", "User-Agent"}, true},
      {"chrome curl bash with $'…' body and -L",
       "curl 'https://www.example.com/api/save' \\\n  -H 'content-type: application/json' \\\n"
       "  --data-raw $'{\"name\":\"O\\'Brien\",\"note\":\"a\\\\nb \\u4e2d\"}' \\\n  --compressed -L",
       CaptureFormat::curl_bash, "https://www.example.com/api/save", 1, "", std::nullopt, std::nullopt,
       "application/json", std::nullopt, "{\"name\":\"O'Brien\",\"note\":\"a\\nb 中\"}", {"Accept-Encoding: gzip\r\n"},
       {}, false},
      {"chrome curl cmd",
       "curl ^\"https://www.example.com/api/list?page=2^&kw=^%^E4^\" ^\n"
       "  -H ^\"accept: */*^\" ^\n"
       "  -b ^\"sid=abc; q=^%^22x^%^22^\" ^\n"
       "  -H ^\"sec-ch-ua: ^\\^\"Chromium^\\^\";v=^\\^\"122^\\^\"^\" ^\n"
       "  -H ^\"user-agent: Mozilla/5.0 (Windows NT 10.0)^\" ^\n"
       "  --data-raw ^\"^{^\\^\"k^\\^\":^\\^\"v 1^\\^\",^\\^\"s^\\^\":^\\^\"^<a^>^&^|^\\^\"^}^\" ^\n"
       "  --compressed",
       CaptureFormat::curl_cmd, "https://www.example.com/api/list?page=2&kw=%E4", 1, "sid=abc; q=%22x%22",
       "Mozilla/5.0 (Windows NT 10.0)", std::nullopt, std::nullopt, "*/*", "{\"k\":\"v 1\",\"s\":\"<a>&|\"}",
       {"Sec-Ch-Ua: \"Chromium\";v=\"122\"\r\n", "Accept-Encoding: gzip\r\n"}, {}},
      {"firefox curl posix, one line, -X and every header by -H",
       "curl 'https://www.example.com/api/save' -X POST -H 'User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:123.0) "
       "Gecko/20100101 Firefox/123.0' -H 'Accept: */*' -H 'Accept-Language: en-US,en;q=0.5' -H 'Accept-Encoding: "
       "gzip, deflate, br' -H 'Content-Type: application/json' -H 'Origin: https://www.example.com' -H 'Connection: "
       "keep-alive' -H 'Referer: https://www.example.com/' -H 'Cookie: sid=abc' -H 'Sec-Fetch-Dest: empty' "
       "-H 'Sec-Fetch-Mode: cors' --data-raw '{\"a\":1}'",
       CaptureFormat::curl_bash, "https://www.example.com/api/save", 1, "sid=abc",
       "Mozilla/5.0 (X11; Linux x86_64; rv:123.0) Gecko/20100101 Firefox/123.0", "https://www.example.com/",
       "application/json", "*/*", "{\"a\":1}",
       {"Accept-Encoding: gzip\r\n", "Connection: keep-alive\r\n", "Sec-Fetch-Dest: empty\r\n"}, {"br"}},
      {"curl with short clusters, -G data, -u, -x and unknown options",
       "curl -sSL -XPUT -G 'http://api.example.com/v1' -d 'a=1' --data-urlencode 'q=中 文' -u 'user:pw' "
       "-x 'http://pu:pp@127.0.0.1:8888' -o out.json --retry 3 -k",
       // --data-urlencode encodes the page's text, GBK as the page sends its forms.
       CaptureFormat::curl_bash, "http://api.example.com/v1?a=1&q=%D6%D0%20%CE%C4", 3, "", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"Authorization: Basic dXNlcjpwdw==\r\n"}, {},
       false},
      {"chrome fetch",
       "fetch(\"https://www.example.com/api/save\", {\n"
       "  \"headers\": {\n"
       "    \"accept\": \"*/*\",\n"
       "    \"content-type\": \"application/json\",\n"
       "    \"sec-ch-ua\": \"\\\"Chromium\\\";v=\\\"122\\\"\",\n"
       "  },\n"
       "  \"referrer\": \"https://www.example.com/\",\n"
       "  \"referrerPolicy\": \"strict-origin-when-cross-origin\",\n"
       "  \"body\": \"{\\\"a\\\":\\\"\\u4e2d\\\"}\",\n"
       "  \"method\": \"POST\",\n"
       "  \"mode\": \"cors\",\n"
       "  \"credentials\": \"include\"\n"
       "});",
       CaptureFormat::fetch, "https://www.example.com/api/save", 1, "", std::nullopt, "https://www.example.com/",
       "application/json", "*/*", "{\"a\":\"中\"}", {"Sec-Ch-Ua: \"Chromium\";v=\"122\"\r\n"}, {}, false},
      {"chrome fetch for node",
       "fetch(\"https://www.example.com/api/list\", {\n"
       "  \"headers\": {\n    \"accept\": \"*/*\",\n    \"cookie\": \"sid=abc\",\n"
       "    \"Referer\": \"https://www.example.com/\",\n    \"Referrer-Policy\": \"strict-origin-when-cross-origin\"\n  },\n"
       "  \"body\": null,\n  \"method\": \"GET\"\n});",
       CaptureFormat::fetch, "https://www.example.com/api/list", 0, "sid=abc", std::nullopt,
       "https://www.example.com/", std::nullopt, "*/*", std::nullopt,
       {"Referrer-Policy: strict-origin-when-cross-origin\r\n"}, {}, false},
      {"firefox fetch",
       "await fetch(\"https://www.example.com/search?q=1\", {\n    \"credentials\": \"include\",\n"
       "    \"headers\": {\n        \"User-Agent\": \"Mozilla/5.0 Firefox/123.0\",\n        \"Accept\": \"text/html\",\n"
       "        \"Sec-Fetch-Site\": \"same-origin\"\n    },\n    \"referrer\": \"https://www.example.com/\",\n"
       "    \"method\": \"GET\",\n    \"mode\": \"cors\"\n});",
       CaptureFormat::fetch, "https://www.example.com/search?q=1", 0, "", "Mozilla/5.0 Firefox/123.0",
       "https://www.example.com/", std::nullopt, "text/html", std::nullopt, {"Sec-Fetch-Site: same-origin\r\n"}, {},
       false},
      {"HAR, first entry (an HTTP/2 request with pseudo-headers)", fixture("two_entries.har"), CaptureFormat::har,
       "https://www.example.com/", 0, "", "Mozilla/5.0 Chrome/122.0.0.0", std::nullopt, std::nullopt, "text/html",
       std::nullopt, {}, {":authority", ":path"}},
      {"chrome HTTP/2 capture",
       ":authority: www.example.com\n:method: POST\n:path: /api/list?page=2\n:scheme: https\n"
       "accept: application/json\naccept-encoding: gzip, deflate, br, zstd\ncontent-type: application/x-www-form-urlencoded\n"
       "cookie: a=1\ncookie: b=2\nreferer: https://www.example.com/\nsec-fetch-site: same-origin\n"
       "user-agent: " + std::string(kChromeUa) + "\n\nx=1&y=2\n",
       CaptureFormat::http2, "https://www.example.com/api/list?page=2", 1, "a=1; b=2", kChromeUa,
       "https://www.example.com/", "application/x-www-form-urlencoded", "application/json", "x=1&y=2",
       {"Accept-Encoding: gzip\r\n", "Sec-Fetch-Site: same-origin\r\n"}, {"zstd", ":method"}},
      {"HTTP/2 capture copied from the header table, names and values on lines of their own",
       ":authority:\nwww.example.com\n:method:\nGET\n:path:\n/a?b=1\n:scheme:\nhttps\nuser-agent:\nUA2\n",
       CaptureFormat::http2, "https://www.example.com/a?b=1", 0, "", "UA2", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, {}, {}},
      {"firefox raw HTTP/1.1: Cookie before the Sec-Fetch lines",
       "POST /login HTTP/1.1\r\nHost: www.example.com\r\nUser-Agent: Mozilla/5.0 Firefox/123.0\r\nAccept: */*\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\nOrigin: https://www.example.com\r\n"
       "Connection: keep-alive\r\nReferer: https://www.example.com/\r\nCookie: sid=abc\r\nSec-Fetch-Dest: empty\r\n"
       "Sec-Fetch-Mode: cors\r\n\r\nu=a&p=b",
       CaptureFormat::raw, "https://www.example.com/login", 1, "sid=abc", "Mozilla/5.0 Firefox/123.0",
       "https://www.example.com/", "application/x-www-form-urlencoded", "*/*", "u=a&p=b",
       {"Sec-Fetch-Dest: empty\r\n", "Sec-Fetch-Mode: cors\r\n"}, {"Cookie"}},
      {"firefox raw HTTP/2 request line",
       "GET /a/b?c=1 HTTP/2\nHost: www.example.com\nUser-Agent: UA3\nAccept: text/html\n\n",
       CaptureFormat::raw, "http://www.example.com/a/b?c=1", 0, "", "UA3", std::nullopt, std::nullopt, "text/html",
       std::nullopt, {"Host: www.example.com\r\n"}, {}},
  };
}

// Feeds every entry of cases() to read_capture and compares the format, the fixed fields, the
// optional fields and the extra-header box.
TEST(CaptureFormats, BrowserCopiesFillTheirFields) {
  for (const Expect& e : cases()) {
    // Tags any failure with the case name, because all cases share one test.
    SCOPED_TRACE(e.name);
    const http::CaptureReading r = http::read_capture(codec::gbk(e.text));
    // ASSERT returns from the whole test body, so a wrong format stops every later case. The
    // reader's problem text is printed to explain why.
    ASSERT_EQ(r.format, e.format) << codec::utf8(r.problem);
    const http::CaptureFields& f = r.fields;
    EXPECT_EQ(codec::utf8(f.url), e.url);
    EXPECT_EQ(f.method, e.method);
    EXPECT_EQ(codec::utf8(f.cookie), e.cookie);
    // Pairs each optional field with its expectation, so one loop checks all five. Using pointers
    // avoids copying the Text values.
    const std::pair<const std::optional<Text>*, const std::optional<const char*>*> optional_fields[] = {
        {&f.user_agent, &e.user_agent}, {&f.referer, &e.referer}, {&f.content_type, &e.content_type},
        {&f.accept, &e.accept},         {&f.post_data, &e.post_data}};
    for (const auto& [got, want] : optional_fields) {
      // Presence is compared first, so an unexpected value or a missing one fails before the value
      // itself is dereferenced.
      ASSERT_EQ(got->has_value(), want->has_value());
      // Tests the inner optional's presence. The comparison runs only when the case expects a
      // value.
      if (*want) EXPECT_EQ(codec::utf8(**got), **want);
    }
    const std::string custom = codec::utf8(f.custom_headers);
    // A line missing from the box prints the whole box after the failure, so misplaced or misspelt
    // headers are visible.
    for (const char* line : e.custom_has) EXPECT_NE(custom.find(line), std::string::npos) << line << " in\n" << custom;
    for (const char* text : e.custom_lacks) EXPECT_EQ(custom.find(text), std::string::npos) << text << " in\n" << custom;
    // Cases that leave no_redirect unset skip this check entirely.
    if (e.no_redirect) EXPECT_EQ(f.no_redirect, e.no_redirect);
  }
}

// Checks the options that fill their own controls (proxy, certificate checking, HTTP/2) and the
// list of options the reader could not use.
TEST(CaptureFormats, CurlExtrasReachTheirControlsAndUnknownOptionsAreListed) {
  const auto r = http::read_capture(codec::gbk(
      "curl -sSL -XPUT -G 'http://api.example.com/v1' -d a=1 -x 'http://pu:pp@127.0.0.1:8888' -o out.json "
      "--retry 3 -k --http2 --frobnicate"));
  ASSERT_EQ(r.format, CaptureFormat::curl_bash);
  // The proxy URL becomes host:port, with the credentials in brackets after it. The scheme is
  // dropped.
  EXPECT_EQ(r.fields.proxy_text, Text("127.0.0.1:8888[pu:pp]"));
  EXPECT_EQ(r.fields.insecure, true);
  EXPECT_EQ(r.fields.http2, true);
  // The -sSL cluster is split: -s and -S are skipped while -L is used. Options that take an
  // argument, such as -o and --retry, are listed together with it. Options that are used (-XPUT,
  // -G, -d, -x, -k, --http2) do not appear.
  EXPECT_EQ(r.skipped, (std::vector<Text>{"-s", "-S", "-o out.json", "--retry 3", "--frobnicate"}));
  // The status message lists the skipped options joined by single spaces.
  EXPECT_NE(codec::utf8(http::capture_status(r)).find("-o out.json --retry 3 --frobnicate"), std::string::npos);

  // -F: the fields become a multipart body; the first file is the page's upload file.
  const auto form = http::read_capture(
      codec::gbk("curl https://up.example.com/u -F 'title=hi' -F 'file=@/tmp/a b.png;type=image/png'"));
  // -F alone makes a POST with a generated multipart body.
  ASSERT_TRUE(form.fields.post_data);
  EXPECT_EQ(form.fields.method, 1);
  // The upload path is the text after '@' up to ";type=", with its space kept.
  EXPECT_EQ(form.fields.upload_path, Text("/tmp/a b.png"));
  const std::string body = *form.fields.post_data;
  EXPECT_NE(body.find("name=\"title\"\r\n\r\nhi\r\n"), std::string::npos) << body;
  // The file part names only the base name of the path and carries the type given after ";type=".
  EXPECT_NE(body.find("filename=\"a b.png\"\r\nContent-Type: image/png\r\n\r\n{zijieji}\r\n"), std::string::npos);
  ASSERT_TRUE(form.fields.content_type);
  // 30 is the length of "multipart/form-data; boundary=", so substr(30) is the boundary itself.
  // The body must contain that boundary followed by "--\r\n", the closing delimiter.
  EXPECT_EQ(form.fields.content_type->rfind("multipart/form-data; boundary=", 0), 0u);
  EXPECT_NE(body.find(form.fields.content_type->substr(30) + "--\r\n"), std::string::npos);
}

// Lists every HAR entry and reads the one picked by index.
TEST(CaptureFormats, HarEntriesAreListedAndPicked) {
  const Text har = codec::gbk(fixture("two_entries.har"));
  // The index here counts from zero: 1 picks the second entry, the POST. Without an index, the
  // first entry is read, as in the table above.
  const auto r = http::read_capture(har, 1);
  ASSERT_EQ(r.format, CaptureFormat::har);
  // Each entry is listed as its method and URL.
  EXPECT_EQ(r.entries, (std::vector<Text>{"GET https://www.example.com/", "POST https://www.example.com/api/save?from=list"}));
  EXPECT_EQ(r.fields.method, 1);
  EXPECT_EQ(r.fields.cookie, Text("sid=abc; lang=zh"));  // from the cookies list when no Cookie header
  EXPECT_EQ(codec::utf8(*r.fields.post_data), "{\"title\":\"中文\"}");
  EXPECT_EQ(r.fields.custom_headers, Text("X-Requested-With: XMLHttpRequest\r\n"));  // Host and length left out
  // Index 2 is past the two entries. The format is then unknown, but the entry list is still
  // filled and a problem is reported.
  const auto past = http::read_capture(har, 2);
  EXPECT_EQ(past.format, CaptureFormat::unknown);
  EXPECT_EQ(past.entries.size(), 2u);
  EXPECT_FALSE(past.problem.empty());
}

// Each refused text must give an unknown format and a message containing the given fragment. An
// unrecognisable text names the accepted formats. A recognised but incomplete one names what is
// missing, such as the URL, an unclosed quote or the :method line.
TEST(CaptureFormats, TextInNoFormatIsRefusedWithTheAcceptedFormatsOrTheReason) {
  const struct {
    const char* text;
    const char* says;  // part of the message
  } refused[] = {
      {"hello world", "cURL"},
      {"", "HAR"},
      {"https://www.example.com/", "fetch"},
      {"curl -H 'a: b'", "网址"},
      {"curl 'https://x.example/", "引号"},
      {"fetch(url, {})", "fetch"},
      {"{\"log\": {}}", "HAR"},
      {":path: /x\nuser-agent: a\n", ":method"},
  };
  // Each entry is checked separately under its own trace, so every refusal is reported.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    const auto r = http::read_capture(codec::gbk(c.text));
    EXPECT_EQ(r.format, CaptureFormat::unknown);
    EXPECT_NE(codec::utf8(r.problem).find(c.says), std::string::npos) << codec::utf8(r.problem);
  }
}

// Awkward values survive our own quoting and the splitting that bash, or cmd and the C runtime, do.
TEST(ShellWords, QuotedWordsComeBackAsTheyWere) {
  // Covers both quote characters, backslashes including a trailing one, cmd metacharacters and
  // %-expansions, control characters, GBK text, and bash substitutions that must stay literal.
  const std::string values[] = {"plain",
                                "two words",
                                "it's \"quoted\"",
                                "back\\slash \\\" and end\\",
                                "50% of %PATH% and ^caret^ & | < > ( ) !",
                                "line\nbreak\ttab",
                                "{\"json\":[1,2]}",
                                "中文 and 誠 (a trail byte that is a backslash)",
                                "$HOME `cmd` $(x)"};
  for (const std::string& utf8 : values) {
    SCOPED_TRACE(utf8);
    // The value is quoted and split as GBK bytes, so a trail byte equal to a backslash must not be
    // treated as an escape.
    const Text value = codec::gbk(utf8);
    std::vector<Text> bash, cmd;
    // The quoted value must come back as exactly one word between "curl" and "-d x". This also
    // shows the quoting ends cleanly before the next option.
    ASSERT_TRUE(http::bash_words("curl " + http::bash_quote(value) + " -d x", bash));
    // The cmd line also carries a caret line continuation before CRLF, which the splitter must
    // join.
    ASSERT_TRUE(http::cmd_words("curl " + http::cmd_quote(value) + " ^\r\n  -d x", cmd));
    EXPECT_EQ(bash, (std::vector<Text>{"curl", value, "-d", "x"}));
    EXPECT_EQ(cmd, (std::vector<Text>{"curl", value, "-d", "x"}));
  }
}

TEST(ShellWords, BashAndCmdRulesAsBrowsersRelyOnThem) {
  const struct {
    bool cmd;
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {false, "a 'b c'\"d\\\"e\" $'\\x41\\u4e2d\\'\\n' f\\ g \\\n h", {"a", "b cd\"e", "A中'\n", "f g", "h"}},
      {false, "a \"$x\\$\" ; rm -rf /", {"a", "$x$"}},
      {false, "a 'b\n\n  c' \\\r\n d", {"a", "b\n\n  c", "d"}},
      {true, "a ^\"b c^\" \"d e\" f^&g ^\n  h", {"a", "b c", "d e", "f&g", "h"}},
      {true, "a ^\"x^\\^\"y^\" \"p\"\"q\" r & del x", {"a", "x\"y", "p\"q", "r"}},
      {true, "a ^\"l1^\n\nl2^\"", {"a", "l1\nl2"}},
      {true, "a \\\\\\\"b \\\\c", {"a", "\\\"b", "\\\\c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<Text> words;
    // Each line is split with the rules its case names, and the words are compared in UTF-8.
    ASSERT_TRUE(c.cmd ? http::cmd_words(codec::gbk(c.line), words) : http::bash_words(codec::gbk(c.line), words));
    std::vector<std::string> utf8;
    for (const Text& w : words) utf8.push_back(codec::utf8(w));
    EXPECT_EQ(utf8, c.words);
  }
  // An unclosed single quote, $'…' or caret-quote makes the splitter return false.
  std::vector<Text> words;
  EXPECT_FALSE(http::bash_words("a 'open", words));
  EXPECT_FALSE(http::bash_words("a $'open", words));
  EXPECT_FALSE(http::cmd_words("a ^\"open", words));
}

}  // namespace
