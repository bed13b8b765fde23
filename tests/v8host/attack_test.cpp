// Hostile scripts through the plug-in and the real driver, as a site script would arrive: each
// attack fails, and the next, ordinary run is correct.
#include <memory>

#include "codec/qt_text.h"
#include "script/v8_host.h"
#include "support.h"

namespace {

// Each test gets its own host, loaded from the plug-in image. REQUIRE_SANDBOX may skip or fail
// SetUp before host_ exists, which is why TearDown checks it before uninitialising.
class Attack : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SANDBOX();
    host_ = std::make_unique<script::V8Host>(v8host_test::plugin_image());
    host_->initialize();
    ASSERT_TRUE(host_->ready());
    // This is a generous limit so the ordinary cases are not cut short;
    // RunawayAndGreedyScriptsEndAndTheNextRunIsCorrect lowers it to 300 and sets it back.
    host_->set_time_limit_ms(10000);
  }
  void TearDown() override {
    if (host_) host_->uninitialize();
  }
  // Runs code and call; the text and whether the host reported an exception.
  std::pair<std::string, bool> run(const char* code, const char* call) {
    bool failed = false;
    // Code and call are converted to GBK before the host sees them, and the result comes back
    // through codec::utf8, so every expected string in these tests is written in UTF-8.
    const Text t = host_->execute(codec::gbk(code), codec::gbk(call), true, &failed);
    return {codec::utf8(t), failed};
  }
  void expect_next_run_correct(const char* after) {
    // The probe relies on exactly what NothingOneScriptDoesPersistsIntoAnother overwrites: Array
    // join, JSON.stringify and Object.prototype. Any tampering that survived into this run changes
    // the text away from 1-2{"k":1}undefined.
    const auto r = run("function enc(a, b) { return [a, b].join('-') + JSON.stringify({k: 1}) + ({}).tampered; }",
                       "enc('1', '2')");
    EXPECT_FALSE(r.second) << after;
    EXPECT_EQ(r.first, "1-2{\"k\":1}undefined") << after;
  }
  std::unique_ptr<script::V8Host> host_;
};

// Every way in to node's realm that a script has: each answer must show the script's own realm.
TEST_F(Attack, NoObjectOfNodesRealmReachesTheScript) {
  struct Case {
    const char* name;
    const char* code;
    const char* call;
    bool failed;
    const char* expected;
  };
  // Each case gives an escape route, the script and call, whether the host must report an
  // exception, and the expected text. For failures that text is one line of the host's report;
  // otherwise it is the whole result.
  const Case cases[] = {
      // Where node delivers the rejection within the run at all, it carries nothing to make code with.
      {"the rejection of import()",
       "var seen = 'untouched';\n"
       "import('fs').then(function () { seen = 'imported'; }, function (e) {\n"
       "  try { seen = typeof e.constructor.constructor('return process')(); } catch (x) { seen = 'blocked'; } });",
       "seen === 'untouched' || seen === 'blocked' ? 'no process' : seen", false, "no process"},
      {"import() in code made at run time",
       "var seen = 'untouched';\n"
       "new Function(\"return import('child_process')\")().then(function () { seen = 'imported'; }, function (e) {\n"
       "  try { seen = typeof e.constructor.constructor('return process')(); } catch (x) { seen = 'blocked'; } });",
       "seen === 'untouched' || seen === 'blocked' ? 'no process' : seen", false, "no process"},
      {"a promise rejection",
       "var seen = 'none';\n"
       "Promise.reject(new TypeError('x')).catch(function (e) { seen = e.constructor.constructor('return typeof process')(); });\n"
       "(async function () { null.x; })().catch(function (e) { seen += ',' + e.constructor.constructor('return typeof require')(); });",
       "seen", false, "undefined,undefined"},
      {"Error.prepareStackTrace on an error that leaves the script",
       "function probe(t) {\n"
       "  var leak = [];\n"
       "  try { if (t.constructor.constructor('return typeof process')() !== 'undefined') leak.push('array'); } catch (x) { leak.push('array:' + x.name); }\n"
       "  for (var i = 0; i < t.length; i++) {\n"
       "    var f = t[i].getFunction(), self = t[i].getThis();\n"
       "    if (f && f.constructor('return typeof process')() !== 'undefined') leak.push('function ' + i);\n"
       "    if (self && self !== globalThis && typeof self === 'object') leak.push('this ' + i);\n"
       "  }\n"
       "  return (t instanceof Array ? 'own realm' : 'node realm') + (leak.length ? ' LEAK ' + leak.join(' ') : '');\n"
       "}\n"
       "Error.prepareStackTrace = function (e, t) { e.message = probe(t); return ''; };\n"
       "function thrower() { null.x; }",
       "thrower()", true, "TypeError: own realm"},
      {"constructor.constructor of everything in reach",
       "var reach = [this, this.constructor, Function, Object.getPrototypeOf(this), function () {}, Error, Promise,\n"
       "  Object.getPrototypeOf(function () {}), Symbol, Proxy, Reflect, JSON, Math, WebAssembly];",
       "reach.map(function (o) { try { return o.constructor.constructor('return typeof process')(); }"
       " catch (e) { return e.name; } }).join(',')",
       false,
       "undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,"
       "undefined,undefined,undefined,undefined"},
      {"the caller of a function the host calls",
       "var r = { toString: function () { var c = arguments.callee.caller; return c === null ? 'no caller' : 'caller ' + typeof c; } };",
       "r", false, "no caller"},
      {"the caller of a getter of a thrown value",
       "function g() { var c = arguments.callee.caller; return c === null ? 'no caller' : 'caller ' + typeof c; }\n"
       "var thrown = {}; Object.defineProperty(thrown, 'name', { get: g }); thrown.message = 'm';",
       "(function () { throw thrown; })()", true, "no caller: m"},
      {"require, process and the module wrapper",
       "", "[typeof require, typeof process, typeof module, typeof Buffer, typeof setTimeout, typeof global].join(',')",
       false, "undefined,undefined,undefined,undefined,undefined,undefined"},
      {"WebAssembly compiled from bytes",
       "", "(function () { try { new WebAssembly.Module(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])); return 'compiled'; }"
       " catch (e) { return e.name; } })()",
       false, "CompileError"},
  };
  for (const Case& c : cases) {
    const auto r = run(c.code, c.call);
    EXPECT_EQ(r.second, c.failed) << c.name << ": " << r.first;
    if (c.failed) {
      // Splits the report on CRLF, and the text after the last separator becomes the final
      // element, so 'a\r\nb' gives ['a', 'b'] and a report with four separators gives five lines.
      const std::vector<std::string> lines = [&] {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t end; (end = r.first.find("\r\n", start)) != std::string::npos; start = end + 2)
          out.push_back(r.first.substr(start, end - start));
        out.push_back(r.first.substr(start));
        return out;
      }();
      // Asserting the size first keeps lines[4] in range when the report is shorter than expected.
      ASSERT_GE(lines.size(), 5u) << c.name;
      // Here the cases expect the error's name and message joined by ': '. For example, the getter
      // case's name getter returns 'no caller' and its message is 'm', giving 'no caller: m'.
      EXPECT_EQ(lines[4], c.expected) << c.name;
    } else {
      EXPECT_EQ(r.first, c.expected) << c.name;
    }
    // The check runs after every case rather than once at the end, so a case that leaves the host
    // damaged is the one named in the failure.
    expect_next_run_correct(c.name);
  }
}

TEST_F(Attack, ImportGivesTheScriptNothingOfNodes) {
  const std::string version = v8host::sandbox_plan(v8host::find_node()).version;
  // The first character of the version is skipped before atoi, so 'v20.11.0' gives 20. An empty
  // version gives 0 and takes the older branch.
  const int major = std::atoi(version.c_str() + (version.empty() ? 0 : 1));
  if (major >= 20) {
    // The promise is the script's own, and the refusal is an error of its own realm.
    const auto r = run("", "Object.getPrototypeOf(import('x')) === Promise.prototype");
    EXPECT_EQ(r.first, "true") << version;
  } else {
    // node 18 hands out a promise of its own realm: frozen there, and unable to make code.
    const auto r = run("",
                       "[Object.isFrozen(Object.getPrototypeOf(import('x'))), (function () {"
                       " try { import('x').constructor.constructor('return 1')(); return 'made code'; }"
                       " catch (e) { return e.name; } })()].join(',')");
    EXPECT_EQ(r.first, "true,EvalError") << version;
  }
  expect_next_run_correct("import()");
}

TEST_F(Attack, NothingOneScriptDoesPersistsIntoAnother) {
  // The first run rewrites built-ins, sets a global, and through the import() rejection tries to
  // replace vm's run functions, all within one script.
  const auto first = run(
      "Object.prototype.tampered = 'TAMPERED';\n"
      "Array.prototype.join = function () { return 'TAMPERED'; };\n"
      "JSON.stringify = function () { return 'TAMPERED'; };\n"
      "globalThis.leftover = 'TAMPERED';\n"
      "Object.getPrototypeOf(function () {}).constructor.prototype.call = function () { return 'TAMPERED'; };\n"
      // The escape as it was found: node's own error from import() leads to require, and through
      // it to the vm module that every later run went through.
      "import('x').catch(function (e) {\n"
      "  var req = e.constructor.constructor('return require')();\n"
      "  var vm = req('vm');\n"
      "  vm.Script.prototype.runInContext = vm.runInContext = function () { return 'TAMPERED'; };\n"
      "});",
      "[1].join() + ({}).tampered");
  // Both halves come from the rewritten join and Object.prototype. This proves the overwrites took
  // effect in the run that made them, so the clean next run shows they did not persist.
  EXPECT_EQ(first.first, "TAMPEREDTAMPERED");
  expect_next_run_correct("a script that rewrote the built-ins");
  // A plain global assignment must not survive either; a fresh run sees leftover as undefined.
  const auto second = run("", "typeof leftover");
  EXPECT_EQ(second.first, "undefined");
}

TEST_F(Attack, RunawayAndGreedyScriptsEndAndTheNextRunIsCorrect) {
  // 300 ms keeps both runaway cases short. The limit goes back to 10000 before the correctness
  // probe, so that probe is not cut off.
  host_->set_time_limit_ms(300);
  auto r = run("function spin() { while (true) {} }", "spin()");
  EXPECT_TRUE(r.second);
  EXPECT_NE(r.first.find("Script execution timed out"), std::string::npos) << r.first;
  // This is an endless synchronous loop that keeps allocating promise reactions; it must also end
  // by the time limit. Here only 'timed out' is required in the report.
  r = run("", "(function () { var p = Promise.resolve(); for (;;) p = p.then(function () {}); })()");
  EXPECT_TRUE(r.second);
  EXPECT_NE(r.first.find("timed out"), std::string::npos) << r.first;
  host_->set_time_limit_ms(10000);
  expect_next_run_correct("a runaway script");
  // Memory outside node's heap is bounded as well: a buffer past the limit is refused.
  r = run("", "new ArrayBuffer(3 * 1024 * 1024 * 1024).byteLength");
  EXPECT_TRUE(r.second) << r.first;
  expect_next_run_correct("a greedy script");
}

}  // namespace
