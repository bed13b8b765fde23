// moheng-cli's http group and codegen request: the same core as the page, over a loopback server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "loopback.h"
#include "support/cli_runner.h"

namespace {

// Runs the command line tool and returns its standard output and exit status.
std::pair<std::string, int> run(const std::string& arguments, const std::string& input = "") {
  // Only the output and status are kept; standard error is dropped.
  const testing_support::CliResult r = testing_support::run_cli(arguments, input);
  return {r.out, r.status};
}

using Ran = testing_support::CliResult;

// Runs the tool with its standard error kept as well, the input (if any) on its standard input.
Ran run_full(const std::string& arguments, const std::string& input = "") {
  return testing_support::run_cli(arguments, input);
}

}  // namespace

// Each hostile server behaviour must end the run with its own exit status and a reason on standard
// error. This is checked under both engines, together with a refused port, an untrusted
// certificate and invalid options.
TEST(HttpCli, FailedTransfersExitWithTheirStatusAndReason) {
  using http_test::HostileServer;
  // Declares a 100-byte body, sends four bytes of it, then resets the connection.
  const HostileServer::Behaviour reset = [](int fd, const std::string&, const std::atomic<bool>& stop) {
    http_test::send_some(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf", stop);
    http_test::reset_connection(fd);
  };
  // Redirects /a to /a, the same path requested below, so every followed redirect returns the same
  // answer.
  const HostileServer::Behaviour loop = [](int fd, const std::string&, const std::atomic<bool>& stop) {
    http_test::send_some(fd, "HTTP/1.1 301 Moved\r\nLocation: /a\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                         stop);
  };
  // Keeps sending 100-byte header lines until a send fails, which happens once the client closes
  // or the server is told to stop.
  const HostileServer::Behaviour endless_headers = [](int fd, const std::string&, const std::atomic<bool>& stop) {
    if (!http_test::send_some(fd, "HTTP/1.1 200 OK\r\n", stop)) return;
    while (http_test::send_some(fd, "X-More: " + std::string(100, 'm') + "\r\n", stop)) {
    }
  };
  // Never answers; it only waits, in repeated short checks, until the client closes.
  const HostileServer::Behaviour silent = [](int fd, const std::string&, const std::atomic<bool>& stop) {
    while (!http_test::peer_closed_within(fd, 50, stop)) {
    }
  };
  // The chunk size line is hexadecimal: 400 is 1024, matching the 1024 bytes that follow, so the
  // body is well formed but never ends.
  const HostileServer::Behaviour endless_body = [](int fd, const std::string&, const std::atomic<bool>& stop) {
    if (!http_test::send_some(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", stop)) return;
    while (http_test::send_some(fd, "400\r\n" + std::string(1024, 'b') + "\r\n", stop)) {
    }
  };
  // The options give the limit that each endless server must run into. The limit's value reappears
  // in the expected reason.
  const struct {
    const char* name;
    HostileServer::Behaviour behaviour;
    std::string options;
    int status;
    std::string reason;
  } cases[] = {
      {"reset", reset, "", 4, "连接被重置"},
      {"redirect loop", loop, "", 5, "重定向次数过多"},
      {"endless headers", endless_headers, "", 6, "响应头过大"},
      {"silent server", silent, " --max-time 0.3", 8, "超过请求总时限 0.3 秒"},
      {"endless body", endless_body, " --max-size 5000", 1, "响应体超过上限 5000 字节"},
  };
  for (const auto& c : cases) {
    // A fresh server is started for each engine, so the two runs do not share state.
    for (const char* engine : {"0", "1"}) {
      HostileServer server(c.behaviour);
      const Ran r = run_full("http send --engine " + std::string(engine) + " --url " + server.base() + "/a" + c.options);
      EXPECT_EQ(r.status, c.status) << c.name << " engine " << engine << ": " << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << " engine " << engine << ": " << r.err;
    }
  }

  // A port with nothing accepting on it gives exit status 3.
  http_test::RefusingPort refusing;
  const Ran refused = run_full("http send --engine 1 --url http://127.0.0.1:" + std::to_string(refusing.port()) + "/");
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_NE(refused.err.find("无法连接服务器"), std::string::npos) << refused.err;

  // mkdir's result is ignored, so an existing directory from an earlier run is reused.
  const std::string dir = ::testing::TempDir() + "http_cli_tls";
  mkdir(dir.c_str(), 0700);
  auto [cert, key] = http_test::make_self_signed(dir);
  httplib::SSLServer tls(cert.c_str(), key.c_str());
  tls.Get("/s", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
  // The server binds before the thread starts listening, so the port is known and accepting before
  // the tool connects.
  const int port = tls.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { tls.listen_after_bind(); });
  // The certificate is self-signed, so both engines must refuse it with status 7 and never print
  // the body.
  for (const char* engine : {"0", "1"}) {
    const Ran r = run_full("http send --engine " + std::string(engine) + " --url https://127.0.0.1:" + std::to_string(port) + "/s");
    EXPECT_EQ(r.status, 7) << engine << ": " << r.err;
    EXPECT_NE(r.err.find("证书校验失败"), std::string::npos) << engine << ": " << r.err;
  }
  // Stopping before joining lets the listening thread return.
  tls.stop();
  serving.join();

  // Invalid option values exit with 2: a zero size limit and a time limit that is not a number.
  EXPECT_EQ(run_full("http send --url x --max-size 0").status, 2);
  EXPECT_EQ(run_full("http send --url x --max-time soon").status, 2);
  EXPECT_NE(run_full("http --help").out.find("--max-size"), std::string::npos);
}

// The body is decoded as far as the damage allows; that text is printed, the damage is reported,
// and the exit status is 1.
TEST(HttpCli, DamagedGzipPrintsWhatDecodedAndExitsOne) {
  const std::string packed = http_test::damaged_gzip_body();
  http_test::RawServer server([&](const std::string&, int) {
    return "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 40\r\nConnection: close\r\n\r\n" + packed;
  });
  for (const char* engine : {"0", "1"}) {
    const Ran r = run_full("http send --engine " + std::string(engine) + " --url " + server.base() +
                           "/ --headers 'Accept-Encoding: gzip'");
    EXPECT_EQ(r.status, 1) << engine << ": " << r.err;
    EXPECT_EQ(r.out, "hello, damaged world") << engine;
    EXPECT_NE(r.err.find("已损坏"), std::string::npos) << engine << ": " << r.err;
  }
}

// A body that declares no charset is printed from the bytes that arrived, cut at the first zero
// byte, converted only without --gbk; --usc2 still decodes its escapes.
TEST(HttpCli, UndeclaredBodyIsPrintedAsItArrived) {
  http_test::RawServer server([](const std::string& request, int) {
    const std::string body = request.rfind("GET /u ", 0) == 0 ? std::string("\\u4e2d") : std::string("\xD6\xD0" "a\0bc", 6);
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  });
  const struct {
    const char* options;
    std::string out;
  } cases[] = {
      {"/ --gbk", "\xD6\xD0" "a"},
      {"/", "中a"},
      {"/ --gbk --print body,charset", "== body\n\xD6\xD0" "a\n== charset\nGBK\n"},
      {"/ --engine 1 --print charset,body", "== charset\nGBK\n== body\n中a\n"},
      {"/u --usc2", "中"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const auto [out, rc] = run("http send --url " + server.base() + c.options);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, c.out);
  }
}

// A body of several mebibytes is converted to UTF-8 in pieces: every piece must end between
// characters, whether the text has line ends to cut after (/lines) or none at all (/flat, with an odd
// start so a cut by count would split a character).
TEST(HttpCli, LargeBodyConvertsWholeCharactersAcrossPieces) {
  // Each of the 700000 rounds adds four bytes to flat_gbk, after a leading "a" that shifts every
  // two-byte character to an odd offset. In lines_gbk, every 300th round adds a newline, so 299
  // characters (598 bytes) sit between line ends.
  std::string flat_gbk = "a", flat_utf8 = "a", lines_gbk, lines_utf8;
  for (int i = 0; i < 700000; ++i) {
    flat_gbk += "\x94\x5B\xD6\xD0";  // the first trail byte looks like '['
    flat_utf8 += "擺中";
    lines_gbk += i % 300 == 299 ? "\n" : "\xD6\xD0";
    lines_utf8 += i % 300 == 299 ? "\n" : "中";
  }
  http_test::RawServer server([&](const std::string& request, int) {
    const std::string& body = request.rfind("GET /flat ", 0) == 0 ? flat_gbk : lines_gbk;
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  });
  // Sizes are compared first for a short message. The contents are compared through EXPECT_TRUE,
  // so a failure does not print megabytes of text.
  for (const auto& [path, expected] : {std::pair{"/flat", &flat_utf8}, std::pair{"/lines", &lines_utf8}}) {
    SCOPED_TRACE(path);
    const auto [out, rc] = run("http send --url " + server.base() + path);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.size(), expected->size());
    EXPECT_TRUE(out == *expected);
  }
}

TEST(HttpCli, SendPrintsTheChosenParts) {
  http_test::RawServer server([](const std::string&, int) {
    // The body is the six UTF-8 bytes of "中文", matching Content-Length 6.
    return std::string("HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\nContent-Length: 6\r\nConnection: close\r\n\r\n中文");
  });
  auto [body, rc] = run("http send --url " + server.base() + "/a --utf8");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(body, "中文");
  auto [parts, rc2] = run("http send --url " + server.base() + "/a --engine 1 --cookie a=2 --print status,cookie,merged-cookie");
  EXPECT_EQ(rc2, 0);
  // The merged cookie puts the response's s=1 before the a=2 given on the command line.
  EXPECT_EQ(parts, "== status\n200\n== cookie\ns=1\n== merged-cookie\ns=1; a=2\n");
  // Each send call makes exactly one request.
  EXPECT_EQ(server.requests().size(), 2u);

  // A missing URL exits with 1, while an unknown print part or method exits with 2.
  EXPECT_EQ(run("http send").second, 1);
  EXPECT_EQ(run("http send --url x --print nothing").second, 2);
  EXPECT_EQ(run("http send --url x --method FETCH").second, 2);
}

TEST(HttpCli, AssembleAnalyzeAndCodegen) {
  // Empty --user-agent, --accept and --content-type options leave no header at all, and the given
  // header gets a CRLF ending in the record.
  auto [record, rc] = run("http assemble --url u --method 3 --user-agent '' --accept '' --content-type '' --headers 'A: 1'");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(record,
            "== url\nu\n== method\n3\n== post_data\n\n== cookie\n\n== headers\nA: 1\r\n\n== no_redirect\n0\n"
            "== proxy\n\n== proxy_user\n\n== upload_body\n\n");
  // A raw request read from standard input keeps Host in the extra-header box and builds an http
  // URL from it.
  auto [fields, rc2] = run("http analyze", "POST /p HTTP/1.1\nHost: h\nReferer: r\n\nx=1");
  EXPECT_EQ(rc2, 0);
  EXPECT_EQ(fields,
            "== 编辑框_请求地址\nhttp://h/p\n== 编辑框_来源地址\nr\n== 编辑框_Cookie\n\n== 组合框_请求方式\n1\n"
            "== 编辑框_POST参数\nx=1\n== 编辑框_自定义协议头\nHost: h\r\n\n");
  // The generated code must start with its version line and a byte-set local, and must call the
  // page request with the URL and method 0.
  auto [code, rc3] = run("codegen request --url http://a/ --picture");
  EXPECT_EQ(rc3, 0);
  EXPECT_EQ(code.rfind(".版本 2\r\n\r\n.局部变量 Result, 字节集, , , ", 0), 0u) << code;
  EXPECT_NE(code.find("Result ＝ 网页_访问 (\"http://a/\", 0, \"\", \"\", , "), std::string::npos) << code;
}

TEST(HttpCli, AnalyzeReadsEveryFormatAndRefusesTheRest) {
  // The example of a browser's cURL copy that used to fill nothing.
  const Ran curl = run_full(
      "http analyze", "curl 'https://www.example.com/api/list?page=2' -H 'user-agent: UA1' -b 'a=1' --data-raw 'x=1' --frob");
  // Only fields the capture fills are printed, so no referer section appears. Unused options are
  // reported on standard error, not standard output.
  EXPECT_EQ(curl.status, 0);
  EXPECT_EQ(curl.out,
            "== 编辑框_请求地址\nhttps://www.example.com/api/list?page=2\n== 编辑框_Cookie\na=1\n== 编辑框_浏览器头\nUA1\n"
            "== 组合框_请求方式\n1\n== 编辑框_POST参数\nx=1\n== 编辑框_自定义协议头\n\n== 选择框_重定向\n1\n");
  EXPECT_EQ(curl.err, "已识别 cURL (bash)；已跳过：--frob\n");

  // Unrecognised input prints nothing on standard output, exits with 1 and names the accepted
  // formats.
  const Ran nothing = run_full("http analyze", "no capture here");
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.out, "");
  EXPECT_NE(nothing.err.find("cURL"), std::string::npos);

  const std::string har =
      "{\"log\":{\"entries\":[{\"request\":{\"method\":\"GET\",\"url\":\"https://a.example/1\",\"headers\":[]}},"
      "{\"request\":{\"method\":\"POST\",\"url\":\"https://a.example/2\",\"headers\":[{\"name\":\"Cookie\",\"value\":\"k=\\u4e2d\"}],"
      "\"postData\":{\"mimeType\":\"text/plain\",\"text\":\"b\"}}}]}}";
  // The listing numbers entries from 1, separated by tabs, unlike the zero-based index of the
  // library call.
  EXPECT_EQ(run("http analyze --list-entries", har), std::make_pair(std::string("1\tGET\thttps://a.example/1\n2\tPOST\thttps://a.example/2\n"), 0));
  const auto [second, rc2] = run("http analyze --har-entry 2", har);
  EXPECT_EQ(rc2, 0);
  EXPECT_NE(second.find("== 编辑框_Cookie\nk=中\n"), std::string::npos) << second;
  // Entry 3 is past the end and gives status 1, while entry 0 is an invalid argument and gives
  // status 2.
  EXPECT_EQ(run("http analyze --har-entry 3", har).second, 1);
  EXPECT_EQ(run("http analyze --har-entry 0", har).second, 2);
}

TEST(HttpCli, CodegenTargetsAndTheCharsetPart) {
  // For the curl target, the URL is percent-encoded from GBK bytes and the body is written as $'…'
  // hex escapes of those bytes.
  const auto [curl, rc] = run("codegen request --target curl --url 'http://a.example/p?q=中' --method POST --data 'k=中'");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(curl.rfind("curl 'http://a.example/p?q=%D6%D0' \\\n", 0), 0u) << curl;
  EXPECT_NE(curl.find("--data-binary $'k=\\xd6\\xd0'"), std::string::npos) << curl;
  for (const char* t : {"e", "curl-cmd", "python", "csharp", "fetch", "go"}) {
    SCOPED_TRACE(t);
    const auto [code, status] = run(std::string("codegen request --url http://a.example/ --target ") + t);
    EXPECT_EQ(status, 0);
    EXPECT_NE(code.find("a.example"), std::string::npos);
  }
  // Without --target, the output is the same as with target e.
  EXPECT_EQ(run("codegen request --url http://a.example/").first, run("codegen request --url http://a.example/ --target e").first);
  // An unknown target exits with 2.
  EXPECT_EQ(run("codegen request --url x --target cobol").second, 2);

  // A declared utf-8 charset is reported as UTF-8, and the body is printed unchanged.
  http_test::RawServer server([](const std::string&, int) {
    return std::string("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 6\r\nConnection: close\r\n\r\n中文");
  });
  const auto [parts, rc2] = run("http send --url " + server.base() + "/ --print body,charset");
  EXPECT_EQ(rc2, 0);
  EXPECT_EQ(parts, "== body\n中文\n== charset\nUTF-8\n");
}
