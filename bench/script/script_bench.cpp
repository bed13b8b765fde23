// MD5 of 1 MB in plain JavaScript (crypto-js) in the system engine, and a small V8 call's round
// trip through the plug-in after start. run.sh runs the same MD5 script in node beside it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <fstream>
#include <sstream>

#include "script/script_engine.h"
#include "script/v8_host.h"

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

}  // namespace

// The system engine needs an application object.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
