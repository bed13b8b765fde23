// Reading a 100 MB JSON text: our document against RapidJSON's DOM and nlohmann::json, and
// loading a million nodes into the page's tree view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "json/json_document.h"
#include "pages/json/json_tree_model.h"

#if MOHENG_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#endif
#if MOHENG_HAVE_NLOHMANN
#include <nlohmann/json.hpp>
#endif

namespace {

// Reads the whole file named by MOHENG_JSON_BENCH_FILE once, on the first call, and shares it
// across the parse benchmarks. Without the variable the program exits with status 2.
const std::string& input() {
  static const std::string text = [] {
    const char* path = std::getenv("MOHENG_JSON_BENCH_FILE");
    if (!path) {
      std::fprintf(stderr, "MOHENG_JSON_BENCH_FILE is not set\n");
      std::exit(2);
    }
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }();
  return text;
}

void BM_JsonDocument_parse(benchmark::State& state) {
  const std::string& text = input();
  for (auto _ : state) {
    // A fresh document in each iteration, so every parse starts empty and its teardown is timed
    // too.
    json::JsonDocument doc;
    bool ok = doc.parse(text);
    benchmark::DoNotOptimize(ok);
    // Set inside the loop, so the counter reports the node count of the last parse.
    state.counters["nodes"] = doc.node_count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonDocument_parse)->Unit(benchmark::kMillisecond)->Iterations(3);

#if MOHENG_HAVE_RAPIDJSON
void BM_RapidJSON_parse(benchmark::State& state) {
  const std::string& text = input();
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(doc.HasParseError());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidJSON_parse)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

#if MOHENG_HAVE_NLOHMANN
void BM_nlohmann_parse(benchmark::State& state) {
  const std::string& text = input();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_nlohmann_parse)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// A million elements under the root: the load button's work from parse to the expanded root shown.
void BM_TreeLoad_1M(benchmark::State& state) {
  std::string text = "[";
  // 999,999 strings from "item 0" to "item 999998", with a comma before every one but the first.
  for (int i = 0; i < 999999; ++i) text += (i ? ",\"item " : "\"item ") + std::to_string(i) + "\"";
  text += "]";
  // The view is built, shown and given a first round of events before the loop, so only loading,
  // expanding and painting are timed.
  QTreeView view;
  view.resize(400, 600);
  view.setUniformRowHeights(true);
  view.setHeaderHidden(true);
  json::JsonTreeModel model;
  view.setModel(&model);
  view.show();
  QApplication::processEvents();
  for (auto _ : state) {
    json::JsonDocument doc;
    doc.parse(text);
    // The model takes the document's nodes through shared_nodes(). Expanding row 0 and then
    // repainting synchronously puts the drawing inside the timed work.
    model.load(doc.shared_nodes());
    view.expand(model.index(0, 0));
    view.repaint();
    QApplication::processEvents();
    state.counters["nodes"] = doc.node_count();
  }
}
BENCHMARK(BM_TreeLoad_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Offscreen unless a platform is already chosen, so the tree benchmark runs without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Created before the benchmarks run, because the QTreeView in BM_TreeLoad_1M needs an
  // application object.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
