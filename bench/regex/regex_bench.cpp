// Our engine over the benchmark text with the page's default options (MOHENG_REGEX_CORPUS names the
// UTF-8 file; it is converted to GBK once, as the page holds it).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <cstdlib>
#include <new>

#include "codec/qt_text.h"
#include "regex/regex_object.h"
#include "codec/unicode_units.h"

namespace {

const Text& corpus() {
  static const Text text = [] {
    const char* path = std::getenv("MOHENG_REGEX_CORPUS");
    QFile f(QString::fromUtf8(path ? path : ""));
    if (!f.open(QIODevice::ReadOnly)) return Text();
    return codec::from_qstring(QString::fromUtf8(f.readAll()));
  }();
  return text;
}

// The match alone: every match and group position collected, as the list then reads them.
void match(benchmark::State& state, const char* pattern) {
  const Text& text = corpus();
  if (text.empty()) {
    state.SkipWithError("MOHENG_REGEX_CORPUS is not set or unreadable");
    return;
  }
  regex::RegexObject re;
  re.set_limits(10'000'000, 600'000);
  int count = 0;
  if (state.range(0) == 0) re.compile_and_execute(codec::gbk(pattern), text);  // warm: buffers in place
  for (auto _ : state) {
    if (state.range(0) == 1) {  // cold: a fresh object, as the first run after start-up
      state.PauseTiming();
      re.~RegexObject();
      new (&re) regex::RegexObject();
      re.set_limits(10'000'000, 600'000);
      state.ResumeTiming();
    }
    re.compile_and_execute(codec::gbk(pattern), text);
    count = re.match_count();
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = count;
}

// The same and then every match read back as GBK text, as a full scroll through the list would.
void match_and_read(benchmark::State& state, const char* pattern) {
  const Text& text = corpus();
  if (text.empty()) {
    state.SkipWithError("MOHENG_REGEX_CORPUS is not set or unreadable");
    return;
  }
  regex::RegexObject re;
  re.set_limits(10'000'000, 600'000);
  re.compile_and_execute(codec::gbk(pattern), text);
  for (auto _ : state) {
    re.compile_and_execute(codec::gbk(pattern), text);
    size_t bytes = 0;
    for (int i = 1; i <= re.match_count(); ++i) bytes += re.match_value(i).size();
    benchmark::DoNotOptimize(bytes);
  }
}

// Only the conversion of the subject to UTF-8, the share of every run that node does not pay.
void convert(benchmark::State& state) {
  const Text& text = corpus();
  std::string out;
  codec::units::gbk_to_utf8(text, out);
  for (auto _ : state) {
    codec::units::gbk_to_utf8(text, out);
    benchmark::DoNotOptimize(out.size());
  }
}

}  // namespace

BENCHMARK(convert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(match, digits, "\\d+")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(match, han, "[\\u4e00-\\u9fa5]+")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(match_and_read, digits, "\\d+")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(match_and_read, han, "[\\u4e00-\\u9fa5]+")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
