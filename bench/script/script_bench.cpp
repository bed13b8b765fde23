// MD5 of 1 MB in plain JavaScript (crypto-js) in the system engine, a small V8 call's round trip
// through the plug-in after start, and the clicks on 系统运行 / V8运行 for a 1 MB script with and
// without the browser environment. run.sh runs the same MD5 script in node beside it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <fstream>
#include <sstream>

#include "script/script_engine.h"
#include "script/v8_host.h"
#include "script/workbench.h"

namespace {

Text read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void BM_SystemEngineMd5OneMegabyte(benchmark::State& state) {
  script::ScriptEngine engine;
  engine.set_time_limit_ms(120000);
  const std::string dir = std::string(MOHENG_NODE_MODULES) + "/crypto-js/";
  if (!engine.execute_statement(read(dir + "core.js") + "\n;" + read(dir + "md5.js") +
                                "\n;var big = new Array(1024 * 1024 + 1).join('a');")) {
    state.SkipWithError("crypto-js did not load");
    return;
  }
  for (auto _ : state) {
    const Text digest = engine.eval("CryptoJS.MD5(big).toString()");
    if (digest.size() != 32) state.SkipWithError("no digest");
    benchmark::DoNotOptimize(digest);
  }
}
BENCHMARK(BM_SystemEngineMd5OneMegabyte)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_V8SmallCallRoundTrip(benchmark::State& state) {
  script::V8Host host;
  host.initialize();
  if (!host.ready()) {
    state.SkipWithError("V8 is not available (node missing)");
    return;
  }
  host.execute("function f(a){return a+1}", "f(1)", false);  // the child is warm after start
  for (auto _ : state) {
    const Text r = host.execute("function enc(a, b){ return a + '-' + b; }", "enc('1','2')", false);
    if (r != "1-2") state.SkipWithError("wrong result");
  }
  host.uninitialize();
}
BENCHMARK(BM_V8SmallCallRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(50);

// A 1 MB signing script: a thousand helpers around one function that reads a browser object only
// when there is one, so it runs the same with the environment and without it.
Text megabyte_script() {
  std::string s = "function sign(v) { return v + '|' + (typeof navigator === 'object' ? navigator.userAgent.length : 0); }\n";
  for (int i = 0; s.size() < (1u << 20); ++i)
    s += "function helper" + std::to_string(i) + "(a, b) { var t = a * " + std::to_string(i) +
         " + b; for (var k = 0; k < 3; k++) { t = (t * 31 + k) % 1000003; } return 'h' + t + '/' + b; }\n";
  return s;
}

// The work of a click on 加载代码 then 系统运行 (in memory, without widgets); range(0) is the box.
void BM_ClickLoadAndSystemRunOneMegabyte(benchmark::State& state) {
  script::ScriptEngine engine;
  script::TextBuffer editor(megabyte_script());
  script::Workbench wb;
  wb.engine = &engine;
  wb.editor = &editor;
  wb.options.time_limit_ms = 60000;
  wb.options.browser_env = state.range(0) != 0;
  wb.data_dir = "/tmp/moheng-bench-data/";
  wb.options.env.user_agent = "Mozilla/5.0 (bench)";
  wb.call = "sign('x')";
  Text last;
  wb.hooks.log = [&last](const Text& t) { last = t; };
  for (auto _ : state) {
    if (!script::load_script(wb) || !script::run_system(wb)) state.SkipWithError("the run failed");
  }
}
BENCHMARK(BM_ClickLoadAndSystemRunOneMegabyte)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The work of a click on V8运行 with a 1 MB script (in memory); range(0) is the box.
void BM_ClickV8RunOneMegabyte(benchmark::State& state) {
  script::V8Host host;
  host.initialize();
  if (!host.ready()) {
    state.SkipWithError("V8 is not available (node missing)");
    return;
  }
  script::TextBuffer editor(megabyte_script());
  script::Workbench wb;
  wb.v8 = &host;
  wb.editor = &editor;
  wb.options.time_limit_ms = 60000;
  wb.options.browser_env = state.range(0) != 0;
  wb.data_dir = "/tmp/moheng-bench-data/";
  wb.options.env.user_agent = "Mozilla/5.0 (bench)";
  wb.call = "sign('x')";
  wb.hooks.log = [](const Text&) {};
  script::run_v8(wb);  // the child is warm after start
  for (auto _ : state) {
    if (!script::run_v8(wb)) state.SkipWithError("the run failed");
  }
  host.uninitialize();
}
BENCHMARK(BM_ClickV8RunOneMegabyte)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// The system engine needs an application object.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
