// Both engines against loopback servers: what goes out on the wire and what comes back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <filesystem>

#include "foundation/loader/gzip_service.h"
#include "http/object_engine.h"
#include "http/wininet_engine.h"
#include "loopback.h"
#include "running_server.h"

using namespace http;
using http_test::RawServer;

namespace {

// The User-Agent both engines put on the wire when the caller's header block names none; the
// expected requests of the plain GET tests embed it between Host and Accept, or after
// Accept-Language for the object engine.
const std::string kAgent =
    "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/50.0.2661.102 Safari/537.36";

// Builds a whole answer whose Content-Length is taken from the body, so the engines read exactly
// that many bytes. Any extra lines must each end in CRLF and come before Content-Length:
// ok("hello") ends "Content-Length: 5\r\nConnection: close\r\n\r\nhello".
std::string ok(const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 200 OK\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

Text as_text(const Bytes& b) { return Text(b.begin(), b.end()); }

}  // namespace

// A URL with no scheme is completed in place. A GET sends no body even though post data is given,
// and the caller's headers output is filled with the block the engine assembled.
TEST(AccessEngine, GetWithoutSchemeSendsCompletedBlockAndNoBody) {
  RawServer server([](const std::string&, int) { return ok("hello"); });
  Text url = "127.0.0.1:" + std::to_string(server.port()) + "/a?b=1";
  Text cookie = "a=1", returned, headers, raw;
  const Text post = "never sent";
  AccessArgs args;
  args.method = 0;
  args.post_data = &post;
  args.cookie = &cookie;
  args.returned_cookie = &returned;
  args.headers = &headers;
  args.returned_headers = &raw;
  EXPECT_EQ(as_text(网页_访问(url, args)), "hello");
  EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(server.port()) + "/a?b=1");
  // The returned block leaves out User-Agent, yet the wire request still carries it right after
  // Host.
  EXPECT_EQ(headers,
            "Accept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\nCookie: a=1");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], "GET /a?b=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                      "\r\nUser-Agent: " + kAgent +
                                      "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                                      "Content-Type: application/x-www-form-urlencoded\r\nCookie: a=1\r\n\r\n");
  // The access engine hands back the status line and every header line through the blank line, but
  // none of the body.
  EXPECT_EQ(raw, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n");
  // The answer set no cookie, so the caller's cookie text comes back unchanged.
  EXPECT_EQ(cookie, "a=1");
}

// The caller's lines go out as written, with the lower-case name and the missing blanks kept. The
// defaults for User-Agent and Accept are dropped because those names appear. Accept-Language is
// still added, since only the lower-case spelling is present.
TEST(AccessEngine, PostBodyFromTextAndHeaderBlockKeptVerbatim) {
  RawServer server([](const std::string&, int) { return ok(""); });
  Text url = server.base() + "/form";
  Text headers = "User-Agent:Mine\r\naccept-language: en\r\nAccept:x\r\n";
  Bytes upload;
  const Text post = "x=1";
  AccessArgs args;
  args.method = 1;
  args.post_data = &post;
  args.headers = &headers;
  args.upload_body = &upload;
  网页_访问(url, args);
  // The upload output receives the bytes actually sent, here taken from the post text.
  EXPECT_EQ(as_text(upload), "x=1");
  // The caller's block already ended in CRLF and the additions are joined with another, so the
  // returned text holds an empty line there. The wire request does not.
  EXPECT_EQ(headers,
            "User-Agent:Mine\r\naccept-language: en\r\nAccept:x\r\n\r\nAccept-Language: zh-cn\r\n"
            "Content-Type: application/x-www-form-urlencoded");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], "POST /form HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                      "\r\nUser-Agent:Mine\r\naccept-language: en\r\nAccept:x\r\n"
                                      "Accept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                      "Content-Length: 3\r\n\r\nx=1");
}

// The same args are used twice: first following the 302 to /end, then with no_redirect set.
TEST(AccessEngine, RedirectsFollowedOrNot) {
  RawServer server([](const std::string& req, int) {
    if (req.rfind("GET /start ", 0) == 0) return std::string("HTTP/1.1 302 Found\r\nLocation: /end\r\nSet-Cookie: s=1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return ok("final");
  });
  Text url = server.base() + "/start", raw;
  AccessArgs args;
  args.returned_headers = &raw;
  EXPECT_EQ(as_text(网页_访问(url, args)), "final");
  // After the redirect is followed, the returned header block is the final 200's, not the 302's.
  EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;

  args.no_redirect = true;
  Text returned;
  args.returned_cookie = &returned;
  // When the redirect is not followed, the body is empty and the 302's own header block and
  // Set-Cookie are what come back.
  EXPECT_EQ(as_text(网页_访问(url, args)), "");
  EXPECT_EQ(raw.rfind("HTTP/1.1 302 Found\r\nLocation: /end\r\n", 0), 0u) << raw;
  EXPECT_EQ(returned, "s=1");
}

// Merging: a=2 with its path attribute replaces a=1, b=deleted removes b, and the new d=4 is
// added. The supplied c=3, which no answer touched, goes last. The lower-case set-cookie line
// counts as well.
TEST(AccessEngine, CookiesCollectedAndMerged) {
  RawServer server([](const std::string&, int) {
    return ok("", "Set-Cookie: a=2; path=/\r\nset-cookie: b=deleted\r\nSet-Cookie: d=4\r\n");
  });
  Text url = server.base() + "/", cookie = "a=1; b=2; c=3", returned;
  AccessArgs args;
  args.cookie = &cookie;
  args.returned_cookie = &returned;
  网页_访问(url, args);
  EXPECT_EQ(returned, "a=2; path=/; d=4; c=3");
  // The caller's cookie variable is overwritten with the merged result.
  EXPECT_EQ(cookie, returned);

  Text unsupplied_returned;  // without a cookie parameter nothing is merged
  AccessArgs plain;
  plain.returned_cookie = &unsupplied_returned;
  网页_访问(url, plain);
  // With nothing to merge into, the received cookies are joined as they came, b=deleted included.
  EXPECT_EQ(unsupplied_returned, "a=2; path=/; b=deleted; d=4");
}

// A header block over 6000 bytes still comes back whole, along with the one-byte body.
TEST(AccessEngine, LargeHeaderBlockReturnedWhole) {
  const std::string big(6000, 'v');
  RawServer server([&](const std::string&, int) { return ok("b", "X-Big: " + big + "\r\n"); });
  Text url = server.base() + "/", raw;
  AccessArgs args;
  args.returned_headers = &raw;
  EXPECT_EQ(as_text(网页_访问(url, args)), "b");
  EXPECT_NE(raw.find("X-Big: " + big + "\r\n"), Text::npos);
  EXPECT_GT(raw.size(), 6000u);
}

// An empty handler result means the connection closes with no answer. The earlier output values
// stay as they were, and the report names the failure as reset.
TEST(AccessEngine, ResetConnectionLeavesOutputsAlone) {
  RawServer server([](const std::string&, int) { return std::string(); });  // closes without a word
  Text url = server.base() + "/", raw = "previous", returned = "old";
  EngineReport report;
  AccessArgs args;
  args.returned_headers = &raw;
  args.returned_cookie = &returned;
  args.report = &report;
  EXPECT_TRUE(网页_访问(url, args).empty());
  EXPECT_EQ(raw, "previous");
  EXPECT_EQ(returned, "old");
  EXPECT_EQ(report.failure.kind, Failure::reset) << report.failure.detail;
}

// A gzip marker on a body that is not gzip, with no decoder given, leaves the body returned as
// received.
TEST(AccessEngine, NotGzipUnderGzipMarkerKeepsBody) {
  RawServer server([](const std::string&, int) { return ok("plain text", "Content-Encoding: gzip\r\n"); });
  Text url = server.base() + "/", headers = "Accept-Encoding: gzip";
  AccessArgs args;
  args.headers = &headers;
  EXPECT_EQ(as_text(网页_访问(url, args)), "plain text");
}

TEST(Engines, GzipBodiesDecodedWhenAskedFor) {
  app::GzipService gzip;
  const Text plain(3000, 'z');
  const Bytes packed = gzip.compress(Bytes(plain.begin(), plain.end()));
  ASSERT_FALSE(packed.empty());
  RawServer server([&](const std::string&, int) {
    return ok(std::string(packed.begin(), packed.end()), "Content-Encoding: gzip\r\n");
  });
  // Both spellings of the request header, with and without the blank after the colon, count as
  // asking for gzip.
  Text url = server.base() + "/", asked = "Accept-Encoding: gzip, deflate", asked2 = "Accept-Encoding:gzip";
  AccessArgs a;
  a.headers = &asked;
  a.gzip = &gzip;
  EXPECT_EQ(as_text(网页_访问(url, a)), plain);
  ObjectArgs o;
  o.headers = &asked2;  // the process-wide decoder when none is given
  EXPECT_EQ(网页_访问_对象_文本(url, o), plain);
  AccessArgs not_asked;  // without the marker the body stays packed
  EXPECT_EQ(网页_访问(url, not_asked), packed);
}

// Through a proxy without credentials the request line carries the full address of the target
// rather than the path alone.
TEST(AccessEngine, ProxyWithoutCredentialsRelays) {
  RawServer server([](const std::string&, int) { return ok("via proxy"); });
  http_test::ForwardProxy proxy("", "");
  Text url = server.base() + "/p", proxy_text = "127.0.0.1:" + std::to_string(proxy.port());
  AccessArgs args;
  args.proxy = &proxy_text;
  EXPECT_EQ(as_text(网页_访问(url, args)), "via proxy");
  ASSERT_EQ(proxy.request_lines().size(), 1u);
  EXPECT_EQ(proxy.request_lines()[0], "GET " + server.base() + "/p HTTP/1.1");
}

// The object engine sends Cookie first, then its defaults in a fixed order. It also sends the post
// body on a GET, with a Content-Length.
TEST(ObjectEngine, DefaultsCookieFirstAndBodyOnGet) {
  RawServer server([](const std::string&, int) { return ok("ok", "Set-Cookie: b=3\r\nSet-Cookie: c=deleted\r\n"); });
  Text url = server.base() + "/g", cookie = "a=1; b=2", returned, headers, raw;
  const Text post = "a=1";
  int status = 0;
  ObjectArgs args;
  args.post_data = &post;
  args.cookie = &cookie;
  args.returned_cookie = &returned;
  args.headers = &headers;
  args.returned_headers = &raw;
  args.status = &status;
  EXPECT_EQ(as_text(网页_访问_对象(url, args)), "ok");
  EXPECT_EQ(status, 200);
  // The server's cookies come first, and the supplied ones they did not replace follow. c=deleted
  // is dropped from the merged cookie.
  EXPECT_EQ(cookie, "b=3; a=1");
  // The returned cookies are joined by a bare semicolon, and c=deleted is kept.
  EXPECT_EQ(returned, "b=3;c=deleted");
  // Unlike the access engine, this block has no status line and no trailing blank line.
  EXPECT_EQ(raw, "Set-Cookie: b=3\r\nSet-Cookie: c=deleted\r\nContent-Length: 2\r\nConnection: close\r\n");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], "GET /g HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                      "\r\nCookie: a=1; b=2\r\nAccept: */*\r\nReferer: http://127.0.0.1\r\n"
                                      "Accept-Language: zh-cn\r\nUser-Agent: " + kAgent +
                                      "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1");
}

// Each line is set by name and value: the value is trimmed, one blank follows the colon, and a
// name with no value goes out as "Empty:". The names given replace the matching defaults.
TEST(ObjectEngine, HeaderLinesSetByNameAndValue) {
  RawServer server([](const std::string&, int) { return ok(std::string("a\0b", 3)); });
  Text url = server.base() + "/", headers = "X-Test:  v \r\nReferer:r\r\nAccept:a\r\nAccept-Language:l\r\nUser-Agent:u\r\nContent-Type:c\r\nEmpty:";
  ObjectArgs args;
  args.headers = &headers;
  EXPECT_EQ(网页_访问_对象_文本(url, args), "a");  // the text form ends at the zero byte
  EXPECT_EQ(server.requests()[0], "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                      "\r\nX-Test: v\r\nReferer: r\r\nAccept: a\r\nAccept-Language: l\r\nUser-Agent: u\r\n"
                                      "Content-Type: c\r\nEmpty:\r\n\r\n");
}

TEST(ObjectEngine, HttpsRefererIsHttpAndSelfSignedRefusedUnlessInsecure) {
  const std::string dir = ::testing::TempDir() + "http_tls";
  std::filesystem::create_directories(dir);
  auto [cert, key] = http_test::make_self_signed(dir);
  httplib::SSLServer tls(cert.c_str(), key.c_str());
  tls.Get("/s", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
  http_test::RunningServer running(&tls);
  const Text base = "https://127.0.0.1:" + std::to_string(running.port) + "/s";

  Text url = base, headers;
  int status = -1;
  ObjectArgs args;
  args.headers = &headers;
  args.status = &status;
  EXPECT_EQ(网页_访问_对象_文本(url, args), "");
  // A refused handshake reports status 0, not an HTTP code.
  EXPECT_EQ(status, 0);
  // The headers output is filled even though the request failed.
  EXPECT_NE(headers.find("\r\nReferer: http://127.0.0.1\r\n"), Text::npos) << headers;
  args.insecure = true;
  EXPECT_EQ(网页_访问_对象_文本(url, args), "secret");
  EXPECT_EQ(status, 200);

  Text url2 = base;
  AccessArgs access;
  EXPECT_TRUE(网页_访问(url2, access).empty());
  access.insecure = true;
  EXPECT_EQ(as_text(网页_访问(url2, access)), "secret");
}

// Seconds become milliseconds, so 3 gives 3000. Zero, other negative values and an unset value all
// give 15000, while -1 passes through as -1.
TEST(ObjectEngine, TimeoutValues) {
  EXPECT_EQ(object_timeout_ms(3), 3000);
  EXPECT_EQ(object_timeout_ms(0), 15000);
  EXPECT_EQ(object_timeout_ms(-5), 15000);
  EXPECT_EQ(object_timeout_ms(std::nullopt), 15000);
  EXPECT_EQ(object_timeout_ms(-1), -1);
}

// The handler blocks until release is set, so only the one-second timeout can end the transfer.
// That yields empty text and status 0.
TEST(ObjectEngine, TimeoutEndsASlowAnswer) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  httplib::Server slow;
  slow.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return release; });  // held until the test has its answer
    res.set_content("late", "text/plain");
  });
  http_test::RunningServer running(&slow);
  Text url = "http://127.0.0.1:" + std::to_string(running.port) + "/slow";
  int status = -1;
  ObjectArgs args;
  args.timeout = 1;
  args.status = &status;
  EXPECT_EQ(网页_访问_对象_文本(url, args), "");
  EXPECT_EQ(status, 0);
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
}

// The proxy demands user1/pass1. The right pair gets the body through, and exactly one request
// line is recorded.
TEST(ObjectEngine, ProxyCredentialsAnswerTheChallenge) {
  RawServer server([](const std::string&, int) { return ok("through"); });
  http_test::ForwardProxy proxy("user1", "pass1");
  Text url = server.base() + "/x", address = "127.0.0.1:" + std::to_string(proxy.port());
  Text user = "user1", password = "pass1";
  int status = 0;
  ObjectArgs args;
  args.proxy = &address;
  args.proxy_user = &user;
  args.proxy_password = &password;
  args.status = &status;
  EXPECT_EQ(网页_访问_对象_文本(url, args), "through");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(proxy.request_lines().size(), 1u);

  Text wrong = "nope";
  args.proxy_password = &wrong;
  // With a wrong password the proxy's 407 becomes the status and the text is empty.
  EXPECT_EQ(网页_访问_对象_文本(url, args), "");
  EXPECT_EQ(status, 407);
}
