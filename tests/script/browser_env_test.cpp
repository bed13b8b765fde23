// The browser environment: small signing scripts that each touch one browser object, run in both
// engines with and without it; the report of what a script read and the environment lacked; the
// user's environment script; the carried libraries as the default-script list inserts them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "script/default_scripts.h"
#include "support.h"

using namespace script;
using script_test::Bench;
using script_test::g;

namespace {

// Reads the whole file at V8HOST_PLUGIN_PATH as raw bytes; the braced empty iterator marks the end
// of the stream.
Bytes plugin_image() {
  std::ifstream in(V8HOST_PLUGIN_PATH, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Chooses the path run() takes: V8 hands the bench straight to run_v8, while System must first go
// through load_script and then run_system.
enum class Engine { System, V8 };

// One V8Host serves every test of the suite. gtest builds a new fixture object for each test, so
// each test gets its own QTemporaryDir as its data directory, and a browser-env.js written by one
// test never reaches another.
class BrowserEnvTest : public ::testing::Test {
 protected:
  // Runs once before the first test; initialize() must follow construction, and TearDownTestSuite
  // undoes the two steps in reverse order before deleting the host.
  static void SetUpTestSuite() {
    host_ = new V8Host(plugin_image());
    host_->initialize();
  }
  static void TearDownTestSuite() {
    host_->uninitialize();
    delete host_;
  }
  // An ASSERT failing here stops the test body, so no case runs on a host that did not start or
  // without a data directory.
  void SetUp() override {
    ASSERT_TRUE(host_->ready()) << "the V8 host did not start: is node installed?";
    ASSERT_TRUE(dir_.isValid());
  }

  // Loads and runs `call` in a fresh bench; the run's log, and whether it succeeded.
  bool run(Bench& b, Engine engine, bool env, const std::string& call) {
    b.wb.v8 = host_;
    b.wb.options.time_limit_ms = 8000;
    b.wb.options.browser_env = env;
    b.wb.data_dir = data_dir();
    b.wb.options.env.url = "https://www.example.com:8443/login/index.html?from=app#top";
    b.wb.options.env.referrer = "https://search.example.org/?q=1";
    b.wb.options.env.user_agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) TestBrowser/1.0";
    b.wb.options.env.cookie = "sid=abc123; theme=dark";
    // The call is stored GBK-encoded, the same way script text is.
    b.wb.call = codec::gbk(call);
    if (engine == Engine::V8) return run_v8(b.wb);
    // The && skips run_system when loading fails, so a script that cannot even load counts as a
    // failed run.
    return load_script(b.wb) && run_system(b.wb);
  }
  // The value a successful run logged ("" when none).
  static std::string result(const Bench& b) {
    // Returns the rest of the first line that starts with either engine's result head; rfind(head,
    // 0) == 0 is a prefix test. For example, a line made of the V8 head followed by "7" yields
    // "7".
    for (const std::string& line : b.log) {
      for (const char* head : {"系统计算结果：", "V8计算结果："})
        if (line.rfind(head, 0) == 0) return line.substr(std::string(head).size());
    }
    return {};
  }
  // A plain substring test over every log line, so a caller can match part of a longer message.
  static bool logged(const Bench& b, const std::string& what) {
    for (const std::string& line : b.log)
      if (line.find(what) != std::string::npos) return true;
    return false;
  }
  // The trailing "/" lets callers append a file name directly, as in data_dir() +
  // "browser-env.js".
  std::string data_dir() const { return dir_.path().toStdString() + "/"; }

  QTemporaryDir dir_;
  static V8Host* host_;
};
V8Host* BrowserEnvTest::host_ = nullptr;

// The script becomes the bench text and the call is run on it; expected is the logged result with
// the environment switched on.
struct SigningCase {
  const char* what;
  const char* script;
  const char* call;
  const char* expected;
};

// The cookie case appends only "n=1" from "n=1; path=/" to the preset cookie. sessionStorage never
// received 't', so it reads as null, giving "v9null". The 50 ms timer fires before the call, so
// ready is already 7.
const SigningCase kSigningCases[] = {
    {"navigator", "function sign(s) { return s + '|' + navigator.userAgent + '|' + navigator.platform; }", "sign('a')",
     "a|Mozilla/5.0 (Windows NT 10.0; Win64; x64) TestBrowser/1.0|Win32"},
    {"window", "window.key = 'k1'; function sign(s) { return s + window.key + (window === self) + (top === window); }",
     "sign('a')", "ak1truetrue"},
    {"location", "function sign() { return location.host + location.pathname + location.search + '|' + location.origin; }",
     "sign()", "www.example.com:8443/login/index.html?from=app|https://www.example.com:8443"},
    {"document.cookie", "document.cookie = 'n=1; path=/'; function sign() { return document.cookie; }", "sign()",
     "sid=abc123; theme=dark; n=1"},
    {"document.referrer", "function sign() { return document.referrer + ' ' + document.URL; }", "sign()",
     "https://search.example.org/?q=1 https://www.example.com:8443/login/index.html?from=app#top"},
    {"localStorage", "localStorage.setItem('t', 'v9'); function sign() { return localStorage.getItem('t') + sessionStorage.getItem('t'); }",
     "sign()", "v9null"},
    {"atob/btoa", "function sign(s) { return btoa(s) + '|' + atob('aGk/') + atob(' aG\\nk '); }", "sign('hi?')", "aGk/|hi?hi"},
    {"setTimeout after loading", "var ready = 0; setTimeout(function () { ready = 7; }, 50); function sign() { return ready; }",
     "sign()", "7"},
    {"document elements", "function sign() { var c = document.createElement('canvas'); c.getContext('2d').fillRect(0, 0, 1, 1);"
     " return c.tagName + document.getElementById('x').id + document.getElementsByTagName('script').length; }",
     "sign()", "CANVASx1"},
};

// Every pairing of case and engine uses two fresh benches, so nothing carries over from one run to
// the next. Without the environment, the browser objects are undefined and the run must fail.
TEST_F(BrowserEnvTest, SigningScriptsRunWithTheBoxAndFailWithout) {
  for (const SigningCase& c : kSigningCases) {
    for (Engine e : {Engine::System, Engine::V8}) {
      const char* engine = e == Engine::V8 ? "v8" : "system";
      Bench with(c.script);
      EXPECT_TRUE(run(with, e, true, c.call)) << c.what << " in " << engine;
      EXPECT_EQ(result(with), c.expected) << c.what << " in " << engine;
      Bench without(c.script);
      EXPECT_FALSE(run(without, e, false, c.call)) << c.what << " in " << engine << " ran without the environment";
    }
  }
}

TEST_F(BrowserEnvTest, TimersRunAfterTheCallReturns) {
  const char* script = "var n = 0; function sign() { setTimeout(function () { n = 5; }, 0); return n; }"
                       " var id = setInterval(function () { if (++n > 2) clearInterval(id); }, 10);";
  // Interval trace: n goes 0→1 and then 1→2, both with the test ++n > 2 false; it then goes 2→3,
  // the test is true and the interval is cleared. sign() schedules its 0 ms timer and returns 3
  // before that timer can set n to 5.
  for (Engine e : {Engine::System, Engine::V8}) {
    Bench b(script);
    EXPECT_TRUE(run(b, e, true, "sign()"));
    // The interval ran to its end while the script loaded; the new timer waits for the call.
    EXPECT_EQ(result(b), "3");
  }
}

// Each of the four reads finds nothing in the environment. The report must name them in the order
// they were read, joined by ", ", and the log must also give the path of the user's environment
// script in the data directory.
TEST_F(BrowserEnvTest, TheLogListsWhatTheScriptReadAndTheEnvironmentLacks) {
  const char* script =
      "function sign() { var n = navigator.plugins; var w = screen.width; var c = window.chrome;"
      " var x = document.createElement('canvas').getContext('2d').isPointInPath; return 'ok'; }";
  for (Engine e : {Engine::System, Engine::V8}) {
    Bench b(script);
    EXPECT_TRUE(run(b, e, true, "sign()"));
    EXPECT_TRUE(logged(b, "浏览器环境未提供：navigator.plugins, screen.width, window.chrome, "
                          "canvas.getContext().isPointInPath"))
        << b.log.back();
    EXPECT_TRUE(logged(b, data_dir() + "browser-env.js"));
  }
  // The report comes after a failed call too: what was missing is usually why it failed.
  for (Engine e : {Engine::System, Engine::V8}) {
    // navigator.plugins is undefined, so reading .length throws and the call fails.
    Bench b("function sign() { return navigator.plugins.length; }");
    EXPECT_FALSE(run(b, e, true, "sign()"));
    EXPECT_TRUE(logged(b, "浏览器环境未提供：navigator.plugins"));
  }
}

TEST_F(BrowserEnvTest, TheUsersEnvironmentScriptRunsBeforeTheScript) {
  // Written with an explanation the first time it is needed.
  EXPECT_NE(codec::utf8(user_env_script(data_dir())).find("浏览器环境补充脚本"), std::string::npos);
  {
    // The temporary stream is flushed and closed at the end of the statement, before the runs
    // below read the file.
    std::ofstream(data_dir() + "browser-env.js") << "screen.width = 1920;\nnavigator.plugins = { length: 3 };\n";
  }
  for (Engine e : {Engine::System, Engine::V8}) {
    Bench b("function sign() { return screen.width + '/' + navigator.plugins.length; }");
    EXPECT_TRUE(run(b, e, true, "sign()"));
    EXPECT_EQ(result(b), "1920/3");
    // Both values now come from the user's script, so nothing is reported as lacking.
    EXPECT_FALSE(logged(b, "浏览器环境未提供"));
  }
  // A fault in it is reported as its own, not as the script's.
  {
    std::ofstream(data_dir() + "browser-env.js") << "// ok\nscreen.width = ;\n";
  }
  for (Engine e : {Engine::System, Engine::V8}) {
    Bench b("function sign() { return 1; }");
    EXPECT_FALSE(run(b, e, true, "sign()"));
    EXPECT_TRUE(logged(b, "浏览器环境脚本出错")) << b.log.front();
    EXPECT_TRUE(logged(b, "screen.width = ;") || logged(b, "第2行")) << b.log.back();
  }
}

// With the environment on, the function list must still hold only the script's own two functions,
// none from the environment prelude.
TEST_F(BrowserEnvTest, TheFunctionListHoldsOnlyTheScriptsFunctions) {
  Bench b("function enc(a) { return a; } var helper = function () {};");
  b.wb.options.browser_env = true;
  b.wb.data_dir = data_dir();
  ASSERT_TRUE(load_script(b.wb));
  ASSERT_EQ(b.wb.functions.size(), 2u);
  EXPECT_EQ(b.wb.functions[0].text, "function enc(val)");
  EXPECT_EQ(b.wb.functions[1].text, "function helper()");
}

// The script is loaded with the environment off. typeof navigator can only be "object" if
// run_system loads it again once the option is on.
TEST_F(BrowserEnvTest, TickingTheBoxAfterLoadingLoadsAgainForTheRun) {
  Bench b("function ua() { return typeof navigator; }");
  b.wb.data_dir = data_dir();
  ASSERT_TRUE(load_script(b.wb));
  b.wb.options.browser_env = true;
  b.wb.call = "ua()";
  EXPECT_TRUE(run_system(b.wb));
  EXPECT_EQ(result(b), "object");
}

// Each carried library of the default-script list, inserted as the list inserts it, then called.
struct LibraryCase {
  // Picks the carried library whose UTF-8 name contains this text.
  const char* name_part;
  const char* call;
  const char* expected;
};

// atob2len strips trailing '=' and returns floor(n * 3 / 4). A 171-character ciphertext with one
// '=' leaves 170 characters, giving floor(127.5) = 127; it takes 172 characters with one '=' (171
// left) to give floor(128.25) = 128.
const LibraryCase kLibraryCases[] = {
    {"crypto-js", "CryptoJS.MD5('abc').toString() + CryptoJS.enc.Base64.stringify(CryptoJS.enc.Utf8.parse('hi'))",
     "900150983cd24fb0d6963f7d28e17f72aGk="},
    {"js-md5", "md5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
    {"jsencrypt",
     "(function () { var e = new JSEncrypt(); e.setPublicKey('MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDQxp7xUyakFCezpEWRovEJOwSv4QHL"
     "GHcz+fIY2vENaXPwyH6CODXdXkOycsyCrgBBBenknH6oPLVHpes2URasZvijIuqLMA1CFcJWSO7oZYCPpCHGCsj0zFe9q0qLmBzga+sdLtZVWX+UpO444B"
     "265Wz8+tgB4ighGjjUVorFAwIDAQAB'); var r = e.encrypt('abc'); return r ? atob2len(r) : 'failed'; })()",
     "128"},
};

TEST_F(BrowserEnvTest, EveryCarriedLibraryWorksAsInsertedInBothEnginesWithAndWithoutTheBox) {
  const std::vector<Text> names = carried_library_names();
  // One case per carried library, so no library goes untested.
  ASSERT_EQ(names.size(), std::size(kLibraryCases));
  // The ciphertext is random; its decoded length (the key's size) is what a working library shows.
  const std::string length_helper =
      "\nfunction atob2len(s) { var n = s.replace(/=+$/, '').length; return String(Math.floor(n * 3 / 4)); }\n";
  for (const LibraryCase& c : kLibraryCases) {
    Text text;
    // Every matching name overwrites text, so if several names match, the last one wins.
    for (const Text& name : names)
      if (codec::utf8(name).find(c.name_part) != std::string::npos) text = carried_library_text(name);
    ASSERT_FALSE(text.empty()) << c.name_part;
    for (Engine e : {Engine::System, Engine::V8}) {
      for (bool env : {false, true}) {
        Bench b;
        // The helper is appended after the library, so atob2len exists in both engines and with
        // the environment off, since it uses no browser object.
        b.editor.set_text(text + length_helper);
        EXPECT_TRUE(run(b, e, env, c.call)) << c.name_part << (e == Engine::V8 ? " v8" : " system") << " env " << env
                                            << ": " << (b.log.empty() ? "" : b.log.back());
        EXPECT_EQ(result(b), c.expected) << c.name_part << (e == Engine::V8 ? " v8" : " system") << " env " << env;
      }
    }
  }
}

}  // namespace
