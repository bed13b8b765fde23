// Generated code in every language is run against a loopback server and must send what the page's
// own test run sends: method, path, header lines (cookies among them) and body bytes. A language
// whose tools are not installed is skipped with the reason printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "codec/qt_text.h"
#include "http/code_targets.h"
#include "http/request_codegen.h"
#include "http/shell_words.h"
#include "http/test_run.h"
#include "codec/text_ops.h"
#include "loopback.h"

namespace {

struct Seen {
  std::string method, target, body;
  std::multiset<std::pair<std::string, std::string>> headers;  // lower-case name, trimmed value
};

// The forged client-address lines carry a random address per assembly: only their presence counts.
bool forged(const std::string& name) {
  return name == "x-forwarded-for" || name == "client_ip" || name == "via" || name == "remote_addr";
}

Seen parse(const std::string& raw) {
  Seen s;
  const size_t head_end = raw.find("\r\n\r\n");
  const std::string head = raw.substr(0, head_end);
  s.body = head_end == std::string::npos ? "" : raw.substr(head_end + 4);
  const std::vector<Text> lines = codec::split(head, "\r\n");
  const std::vector<Text> request_line = codec::split(lines[0], " ");
  s.method = request_line[0];
  s.target = request_line.size() > 1 ? request_line[1] : "";
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(':');
    const std::string name = codec::ascii_lower(lines[i].substr(0, colon));
    const std::string value = codec::trim_blanks(lines[i].substr(colon + 1));
    s.headers.insert({name, forged(name) ? "*" : value});
  }
  return s;
}

// What a target may add that its library always sends and the code cannot take away.
void expect_same(const Seen& page, Seen got, const std::set<std::string>& library_extras) {
  EXPECT_EQ(got.method, page.method);
  EXPECT_EQ(got.target, page.target);
  EXPECT_EQ(got.body, page.body);
  std::set<std::string> page_names;
  for (const auto& h : page.headers) page_names.insert(h.first);
  for (auto it = got.headers.begin(); it != got.headers.end();) {
    it = library_extras.count(it->first) && !page_names.count(it->first) ? got.headers.erase(it) : std::next(it);
  }
  EXPECT_EQ(got.headers, page.headers);
}

bool have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The Python that has requests: the one on the path, or Debian's own.
std::string python_with_requests() {
  for (const char* py : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(py) + " -c 'import requests' >/dev/null 2>&1").c_str()) == 0) return py;
  return {};
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs a command in dir with a generous guard against a hung tool; its output goes to run.log.
int run_in(const std::string& dir, const std::string& command) {
  const std::string line = "cd '" + dir + "' && timeout 600 " + command + " > run.log 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Runner {
  http::CodeTarget target;
  const char* file;
  std::string command;  // empty: not installed
  std::string missing;  // why it is skipped
  std::set<std::string> extras;
};

std::vector<Runner> runners(const std::string& dir) {
  std::vector<Runner> out;
  const bool curl = have("curl");
  out.push_back({http::CodeTarget::curl_bash, "req.sh", curl ? "bash req.sh" : "", "curl is not installed", {}});
  // cmd is not here: the command is split as cmd and the C runtime would split it, then run by curl.
  out.push_back({http::CodeTarget::curl_cmd, "req.cmd", curl ? "bash req_cmd.sh" : "", "curl is not installed", {}});
  const std::string py = python_with_requests();
  out.push_back({http::CodeTarget::python, "req.py", py.empty() ? "" : py + " req.py",
                 "no python3 with the requests package (Debian: python3-requests)", {"accept-encoding"}});
  out.push_back({http::CodeTarget::fetch, "req.js", have("node") ? "node req.js" : "", "node is not installed",
                 {"sec-fetch-mode", "accept-encoding", "accept-language", "connection"}});
  const std::string cache = ::testing::TempDir() + "moheng-go";
  out.push_back({http::CodeTarget::go, "req.go",
                 have("go") ? "env GOCACHE='" + cache + "/cache' GOPATH='" + cache + "/path' GO111MODULE=off go run req.go" : "",
                 "go is not installed (Debian: golang-go)", {}});
  out.push_back({http::CodeTarget::csharp, "Program.cs", "", "dotnet is not packaged by Debian 12", {}});
  (void)dir;
  return out;
}

struct Case {
  const char* name;
  http::RequestPage page;
  int requests_per_run;  // 2 when a redirect is followed
};

void check_every_target(const Case& c, http_test::RawServer& server) {
  SCOPED_TRACE(c.name);
  http::RequestSpec record;
  const size_t before = server.requests().size();
  const http::RunOutcome outcome = http::run_request(c.page, record);
  ASSERT_FALSE(outcome.report.failure) << codec::utf8(http::failure_message(outcome.report.failure));
  std::vector<std::string> seen = server.requests();
  ASSERT_EQ(seen.size(), before + c.requests_per_run);
  const Seen page = parse(seen[before]);

  const std::string dir = ::testing::TempDir() + "moheng_targets_" + std::to_string(getpid());
  std::system(("mkdir -p '" + dir + "'").c_str());
  for (const Runner& r : runners(dir)) {
    const auto& info = *std::find_if(http::code_targets().begin(), http::code_targets().end(),
                                     [&](const http::CodeTargetInfo& i) { return i.target == r.target; });
    SCOPED_TRACE(info.name);
    http::RequestSpec fresh;
    const Text code = http::request_code_for(c.page, fresh, r.target, "");
    ASSERT_FALSE(code.empty());
    write_file(dir + "/" + r.file, code);
    if (r.command.empty()) {
      std::printf("[ skipped  ] %s for %s: %s\n", info.name, c.name, r.missing.c_str());
      continue;
    }
    if (r.target == http::CodeTarget::curl_cmd) {
      if (code[0] == '>') {
        std::printf("[ skipped  ] curl-cmd for %s: the body travels through certutil, which only Windows has\n", c.name);
        continue;
      }
      std::vector<Text> words;
      ASSERT_TRUE(http::cmd_words(code, words));
      Text script;
      for (const Text& w : words) script += http::bash_quote(w) + " ";
      write_file(dir + "/req_cmd.sh", script + "\n");
    }
    const size_t n = server.requests().size();
    const int status = run_in(dir, r.command);
    ASSERT_EQ(status, 0) << read_file(dir + "/run.log");
    seen = server.requests();
    ASSERT_EQ(seen.size(), n + c.requests_per_run) << read_file(dir + "/run.log");
    expect_same(page, parse(seen[n]), r.extras);
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

std::string answer(const std::string& request, int) {
  if (request.find(" /moved") != std::string::npos) {
    return "HTTP/1.1 302 Found\r\nLocation: /done\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
}

TEST(CodeTargets, EveryLanguageSendsWhatThePageSends) {
  http_test::RawServer server(answer);
  http_test::ForwardProxy proxy("pu", "p:w");
  const std::string upload = ::testing::TempDir() + "moheng_targets_upload_" + std::to_string(getpid()) + ".bin";
  std::string file_bytes;
  for (int i = 0; i < 256; ++i) file_bytes += static_cast<char>(i);
  write_file(upload, file_bytes + "\r\n--end\r\n");

  std::vector<Case> cases;
  {
    // A GBK form with a query, cookies with a Chinese value, typed headers (one empty), a redirect followed.
    http::RequestPage p;
    p.url = codec::gbk(server.base() + "/moved?q=中文&x=1");
    p.method = 1;
    p.post_data = codec::gbk("a=中文&b=\"x\\y\"&c=%41 it's");
    p.cookie = codec::gbk("sid=abc; nick=中");
    p.referer = "http://r.example/list";
    p.custom_headers = "X-Token: t1\r\nX-Empty:";
    cases.push_back({"GBK form, followed redirect", p, 2});
  }
  {
    // The object engine: PUT of an upload body with every byte value, UTF-8 form text, through a
    // proxy that wants credentials.
    http::RequestPage p;
    p.engine = 1;
    p.method = 3;
    p.url = codec::gbk(server.base() + "/put/文件");
    p.post_data = codec::gbk("名={zijieji}");
    p.upload_path = upload;
    p.form_utf8 = true;
    p.proxy_text = "127.0.0.1:" + std::to_string(proxy.port()) + "[pu:p:w]";
    p.content_type = "application/octet-stream";
    cases.push_back({"upload body through a proxy", p, 1});
  }
  {
    // A GET with forged client-address headers and redirects not followed.
    http::RequestPage p;
    p.url = server.base() + "/moved/get";
    p.fake_ip2 = true;
    p.no_redirect = true;
    p.accept = "*/*";
    cases.push_back({"forged addresses, redirect not followed", p, 1});
  }
  for (const Case& c : cases) check_every_target(c, server);
  EXPECT_GT(proxy.request_lines().size(), 0u);
  std::remove(upload.c_str());
}

TEST(CodeTargets, CodeIsWrittenFromTheAssembledRecord) {
  http::RequestPage p;
  p.url = "http://h.example/t?ts={time13}";
  p.fake_ip = true;
  p.no_redirect = true;
  p.insecure = true;
  p.http2 = true;
  p.engine = 1;  // the engine that passes proxy credentials on
  p.proxy_text = "127.0.0.1:8888[u:p]";
  for (const http::CodeTargetInfo& info : http::code_targets()) {
    if (info.target == http::CodeTarget::easy_language) continue;
    SCOPED_TRACE(info.name);
    http::RequestSpec record;
    const std::string code = http::request_code_for(p, record, info.target, "");
    EXPECT_EQ(code.find("{time13}"), std::string::npos);
    EXPECT_NE(code.find(record.url.substr(0, 24)), std::string::npos) << code;  // the address with its stamp
    EXPECT_NE(code.find("X-Forwarded-For"), std::string::npos);
    EXPECT_NE(code.find("127.0.0.1:8888"), std::string::npos);
  }
  // Each switch in the language's own words.
  const struct {
    http::CodeTarget target;
    std::vector<const char*> says;
  } words[] = {
      {http::CodeTarget::curl_bash, {"-k", "--http2-prior-knowledge", "-x '127.0.0.1:8888'", "-U 'u:p'"}},
      {http::CodeTarget::python, {"allow_redirects=False", "verify=False", "'http://u:p@127.0.0.1:8888'"}},
      {http::CodeTarget::csharp, {"AllowAutoRedirect = false", "DangerousAcceptAnyServerCertificateValidator",
                                  "HttpVersion.Version20", "new WebProxy(\"http://127.0.0.1:8888\")"}},
      {http::CodeTarget::fetch, {"redirect: 'manual'", "NODE_TLS_REJECT_UNAUTHORIZED"}},
      {http::CodeTarget::go, {"http.ErrUseLastResponse", "InsecureSkipVerify: true", "http.ProxyURL(proxy)"}},
  };
  for (const auto& w : words) {
    http::RequestSpec record;
    const std::string code = http::request_code_for(p, record, w.target, "");
    for (const char* s : w.says) EXPECT_NE(code.find(s), std::string::npos) << s << " in\n" << code;
  }
}

}  // namespace

namespace {

// The snippet keeps its exact form; with a UTF-8 form charset its literals still hold only GBK text.
TEST(CodeTargets, SnippetWithAUtf8FormCharset) {
  http::RequestPage p;
  p.url = codec::gbk("http://a.example/s?q=中");
  p.method = 1;
  p.post_data = codec::gbk("k=中");
  http::RequestSpec record;
  const std::string gbk_form = codec::utf8(http::request_code_for(p, record, http::CodeTarget::easy_language, ""));
  EXPECT_EQ(gbk_form, codec::utf8(http::request_code(p, record, "")));
  EXPECT_NE(gbk_form.find("\"http://a.example/s?q=中\", 1, \"k=中\""), std::string::npos) << gbk_form;
  p.form_utf8 = true;
  const std::string utf8_form = codec::utf8(http::request_code_for(p, record, http::CodeTarget::easy_language, ""));
  EXPECT_NE(utf8_form.find("\"http://a.example/s?q=%E4%B8%AD\", 1, 到文本 ({ 107, 61, 228, 184, 173 })"),
            std::string::npos)
      << utf8_form;
}

}  // namespace
