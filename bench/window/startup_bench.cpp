// Start-up time: services created, window constructed, start-up part two done, window shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "foundation/paths.h"
#include "foundation/ui_host.h"
#include "services/services.h"
#include "window/main_window.h"

namespace {

// Points the data directory at a temporary directory once, so every repetition starts from the
// same empty data and leaves nothing behind.
void BM_StartUp(benchmark::State& state) {
  QTemporaryDir tmp;
  qputenv("MOHENG_DATA_DIR", tmp.path().toUtf8());
  app::reset_data_directory();
  app::QtUiHost ui;
  // The services and window live inside the loop body, so each iteration times a fresh
  // construction, start-up and show, and teardown as the body ends.
  for (auto _ : state) {
    app::Services services;
    app::MainWindow window(services, ui);
    window.start_up({}, nullptr, true);
    // Runs the events start-up queued, so the show finishes within the timed step.
    QApplication::processEvents();
    benchmark::DoNotOptimize(window.isVisible());
  }
}
// Fifteen repetitions of one start-up each, reported only as aggregates.
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before the benchmark builds any widget.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
