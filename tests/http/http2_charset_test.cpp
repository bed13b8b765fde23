// HTTP/2 against a loopback server that speaks it, and the body's charset found as browsers find it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "codec/qt_text.h"
#include "http/body_charset.h"
#include "http/test_run.h"
#include "loopback.h"

// posix_spawnp takes the environment as an argument, so passing environ starts the node child with
// the test process's own variables.
extern char** environ;

namespace {

// A node HTTP/2 server as a child process: it prints its port and ends when its stdin closes.
class NodeH2Server {
 public:
  // The child's stdin reads from in[0] and its stdout writes to out[1]. The parent keeps in[1]
  // open to keep the server alive and reads out[0] only up to the first newline, which carries the
  // port. If pipe() fails, pid_ stays -1 and port_ stays 0, and a test's ASSERT_GT on port() stops
  // there.
  NodeH2Server(const std::string& mode, const std::string& cert = "", const std::string& key = "") {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not hold the write end of its own stdin pipe, or closing stdin_ in the
    // destructor would never give it end-of-file and waitpid would block.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(HTTP_FIXTURES) + "/h2_server.js";
    // cert and key stay empty for the h2c mode and are still passed, as empty arguments, so the
    // script always sees the same argument positions.
    const char* argv[] = {"node", script.c_str(), mode.c_str(), cert.c_str(), key.c_str(), nullptr};
    const int rc = posix_spawnp(&pid_, "node", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // Kept even when the spawn fails, so the destructor still closes the pipe.
    stdin_ = in[1];
    if (rc != 0) {
      pid_ = -1;
      ::close(out[0]);
      return;
    }
    // Reads byte by byte so nothing past the port line is taken. If the child exits before
    // printing, read returns 0, the line stays empty and atoi gives port 0.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
  }
  // The order matters: closing stdin first tells the child to end; waiting first would block,
  // because the child only ends once its stdin closes.
  ~NodeH2Server() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

// command -v exits 0 only when node is found on PATH, and std::system returns that status.
bool have_node() { return std::system("command -v node >/dev/null 2>&1") == 0; }

TEST(Http2, BothEnginesSpeakItWhenAskedAndOnlyThen) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  NodeH2Server plain("h2c");
  ASSERT_GT(plain.port(), 0);
  // mkdir -p lets a rerun reuse the directory; make_self_signed overwrites cert.pem and key.pem
  // inside it.
  const std::string dir = ::testing::TempDir() + "moheng_h2_tls";
  std::system(("mkdir -p " + dir).c_str());
  const auto [cert, key] = http_test::make_self_signed(dir);
  NodeH2Server secure("tls", cert, key);
  ASSERT_GT(secure.port(), 0);

  // Engines 0 and 1 run the same checks; SCOPED_TRACE tags each failure with the engine number.
  for (int engine : {0, 1}) {
    SCOPED_TRACE(engine);
    http::RequestPage page;
    page.engine = engine;
    // The expected text below shows the server's body echoing the protocol version, method, path
    // with query, and cookie it received.
    page.url = "http://127.0.0.1:" + std::to_string(plain.port()) + "/x?y=1";
    page.cookie = "c=1";
    page.http2 = true;
    http::RequestSpec record;
    http::RunOutcome out = http::run_request(page, record);
    ASSERT_FALSE(out.report.failure) << codec::utf8(http::failure_message(out.report.failure));
    // The status line, cookies and charset of an HTTP/2 answer read as those of HTTP/1.1.
    if (engine == 0) EXPECT_EQ(out.returned_headers.rfind("HTTP/2 200", 0), 0u) << out.returned_headers;
    else EXPECT_EQ(out.status, 200);
    EXPECT_NE(out.returned_cookie.find("h2=yes"), std::string::npos);
    EXPECT_EQ(codec::utf8(out.result_text), "2.0 GET /x?y=1 c=1  中文");
    // The charset the run reports is BIG5, while result_text already holds the decoded Chinese.
    EXPECT_EQ(http::charset_name(out.charset), "BIG5");

    // The default stays HTTP/1.1, which a server that speaks only HTTP/2 does not answer.
    page.http2 = false;
    out = http::run_request(page, record);
    EXPECT_TRUE(out.report.failure);

    // Over TLS the protocol is negotiated: HTTP/2 when asked, HTTP/1.1 otherwise.
    page.url = "https://127.0.0.1:" + std::to_string(secure.port()) + "/s";
    // Needed because make_self_signed's certificate is signed by itself and no trusted issuer.
    page.insecure = true;
    for (bool h2 : {true, false}) {
      page.http2 = h2;
      out = http::run_request(page, record);
      ASSERT_FALSE(out.report.failure) << codec::utf8(http::failure_message(out.report.failure));
      // The first three characters of the body are the protocol version the server saw: "2.0" or
      // "1.1".
      EXPECT_EQ(codec::utf8(out.result_text).substr(0, 3), h2 ? "2.0" : "1.1");
    }
  }
}

TEST(BodyCharset, DeclarationsAreReadInTheirOrder) {
  const std::string utf8_zh = "\xE4\xB8\xAD";     // 中 in UTF-8
  const std::string big5_zh = "\xA4\xA4";         // 中 in Big5
  const std::string gbk_zh = "\xD6\xD0";          // 中 in GBK
  // 1100 spaces push any later meta tag past the first 1,024 bytes, which the scan for
  // declarations does not read.
  const std::string padding(1100, ' ');
  // text is nullptr when the decoded text is not checked. In "nothing declared" the body holds a
  // zero byte, and the expected "中" shows decoding stops there. An unknown name still reports
  // source header but falls back to GBK.
  const struct {
    const char* name;
    const char* headers;
    std::string body;
    const char* charset;
    http::CharsetSource source;
    const char* text;  // UTF-8
  } cases[] = {
      {"header", "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=\"UTF-8\"\r\n", utf8_zh, "UTF-8",
       http::CharsetSource::header, "中"},
      {"header wins over meta", "Content-Type: text/html;charset=big5\r\n", "<meta charset=utf-8>" + big5_zh, "BIG5",
       http::CharsetSource::header, "<meta charset=utf-8>中"},
      {"meta charset", "Content-Type: text/html\r\n", "<html><head><META Charset='utf-8'></head>" + utf8_zh, "UTF-8",
       http::CharsetSource::meta, "<html><head><META Charset='utf-8'></head>中"},
      {"http-equiv", "", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />" + gbk_zh,
       "GB2312", http::CharsetSource::meta, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />中"},
      {"meta past the first 1,024 bytes is not read", "", padding + "<meta charset=utf-8>" + gbk_zh, "GBK",
       http::CharsetSource::fallback, nullptr},
      {"byte-order mark", "", "\xEF\xBB\xBF" + utf8_zh, "UTF-8", http::CharsetSource::bom, "中"},
      {"UTF-16 byte-order mark", "", std::string("\xFF\xFE\x2D\x4E", 4), "UTF-16LE", http::CharsetSource::bom, "中"},
      {"nothing declared: GBK", "HTTP/1.1 200 OK\r\n", gbk_zh + std::string("\0tail", 5), "GBK",
       http::CharsetSource::fallback, "中"},
      {"unknown name: GBK, said so", "Content-Type: text/plain; charset=x-no-such\r\n", gbk_zh, "GBK",
       http::CharsetSource::header, "中"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http::BodyCharset used;
    // The headers go in as raw CRLF text, and may be empty or lack a status line; the charset
    // chosen and where it came from are written into used.
    const Text text = http::decode_body_text(Bytes(c.body.begin(), c.body.end()), c.headers, &used);
    EXPECT_EQ(http::charset_name(used), c.charset);
    EXPECT_EQ(used.source, c.source);
    if (c.text) EXPECT_EQ(codec::utf8(text), c.text);
  }
  // A separate run shows that an unknown name leaves known false while the description still
  // mentions the GBK fallback.
  http::BodyCharset unknown;
  http::decode_body_text(Bytes{'a'}, "Content-Type: text/plain; charset=x-no-such\r\n", &unknown);
  EXPECT_FALSE(unknown.known);
  EXPECT_NE(codec::utf8(http::charset_description(unknown)).find("GBK"), std::string::npos);
}

// The UTF-8 box still forces UTF-8, and the form charset changes what is sent, not what is shown.
TEST(BodyCharset, BoxesForceAndTheFormCharsetIsSent) {
  // The answer declares gbk but carries the UTF-8 bytes of 中, so the correct text can only come
  // from the forced UTF-8 box.
  http_test::RawServer server([](const std::string&, int) {
    return std::string("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\nContent-Length: 3\r\n"
                       "Connection: close\r\n\r\n\xE4\xB8\xAD");
  });
  http::RequestPage page;
  // The page holds GBK bytes. form_utf8 decides whether the query and the POST data are re-encoded
  // to UTF-8 before sending: %E4%B8%AD with it, %D6%D0 without.
  page.url = codec::gbk(server.base() + "/f?k=中");
  // Method index 1 sends POST, as the request line checked below shows.
  page.method = 1;
  page.post_data = codec::gbk("k=中");
  page.utf8 = true;
  page.form_utf8 = true;
  http::RequestSpec record;
  const http::RunOutcome out = http::run_request(page, record);
  EXPECT_EQ(codec::utf8(out.result_text), "中");
  EXPECT_EQ(out.charset.source, http::CharsetSource::forced);
  // at() throws when no request arrived, which fails the test rather than reading out of range.
  const std::string sent = server.requests().at(0);
  EXPECT_EQ(sent.rfind("POST /f?k=%E4%B8%AD HTTP/1.1", 0), 0u) << sent;
  // The last five bytes are "k=" followed by the three UTF-8 bytes of 中; the GBK run below ends in
  // "k=" plus two bytes, hence size() - 4.
  EXPECT_EQ(sent.substr(sent.size() - 5), "k=\xE4\xB8\xAD");
  page.form_utf8 = false;
  http::run_request(page, record);
  const std::string gbk_sent = server.requests().at(1);
  EXPECT_EQ(gbk_sent.rfind("POST /f?k=%D6%D0 HTTP/1.1", 0), 0u) << gbk_sent;
  EXPECT_EQ(gbk_sent.substr(gbk_sent.size() - 4), "k=\xD6\xD0");
}

}  // namespace
