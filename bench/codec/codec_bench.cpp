// In-memory throughput of the codecs on 64 MiB inputs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <random>

#include "codec/codecs.h"

namespace {

// 64 MiB is 67,108,864 bytes, a multiple of 8, so the eight-byte fill loop below leaves no byte of
// the random buffer unset.
constexpr size_t kSize = 64u << 20;

const Bytes& random_bytes() {
  // Built once, on the first call, and shared by every benchmark. The fixed seed gives the same
  // bytes on every run, so figures from separate runs compare.
  static const Bytes data = [] {
    Bytes b(kSize);
    std::mt19937_64 rng(42);
    // Each 64-bit draw fills eight bytes, so the whole buffer takes 8,388,608 draws.
    for (size_t i = 0; i + 8 <= b.size(); i += 8) {
      const uint64_t v = rng();
      std::memcpy(b.data() + i, &v, 8);
    }
    return b;
  }();
  return data;
}

// Mixed GBK text: Chinese characters, ASCII words and line breaks.
const Text& gbk_text() {
  static const Text text = [] {
    const Text unit = "\xD6\xD0\xCE\xC4\xB1\xE0\xC2\xEB abc-123 \xD7\xD6\xB7\xFB\xB4\xAE\xD7\xAA\xBB\xBB.\r\n";
    Text t;
    // The loop stops at the first size at or above kSize, so the text ends up to one unit longer
    // than 64 MiB. Reserving that much up front lets the appends run without reallocating.
    t.reserve(kSize + unit.size());
    while (t.size() < kSize) t += unit;
    return t;
  }();
  return text;
}

// Throughput is credited in input bytes times iterations. The decoders are therefore counted
// against their encoded size, for example 134,217,728 bytes of hex text for the 64 MiB input.
void set_bytes(benchmark::State& state, size_t n) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n)); }

void BM_base64_encode(benchmark::State& state) {
  // After the first call random_bytes() only returns the cached buffer. DoNotOptimize keeps each
  // result alive so the call cannot be dropped, and the result is freed at the end of each
  // iteration.
  for (auto _ : state) benchmark::DoNotOptimize(codec::base64_encode(random_bytes()));
  set_bytes(state, kSize);
}
void BM_base64_decode(benchmark::State& state) {
  // Encoded once, before the timed loop, so only decoding is measured.
  const Text enc = codec::base64_encode(random_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(codec::base64_decode(enc, false));
  set_bytes(state, enc.size());
}
void BM_base64_decode_fast(benchmark::State& state) {
  Bytes enc = codec::base64_encode_fast(random_bytes());
  enc.pop_back();
  for (auto _ : state) benchmark::DoNotOptimize(codec::base64_decode_fast(enc));
  set_bytes(state, enc.size());
}
void BM_bytes_to_hex(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(codec::bytes_to_hex(random_bytes()));
  set_bytes(state, kSize);
}
void BM_hex_to_bytes(benchmark::State& state) {
  const Text hex = codec::bytes_to_hex(random_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(codec::hex_to_bytes(hex));
  set_bytes(state, hex.size());
}
void BM_gbk_to_utf8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(codec::gbk_to_utf8(gbk_text()));
  set_bytes(state, gbk_text().size());
}
void BM_utf8_to_gbk(benchmark::State& state) {
  const Text utf8 = codec::gbk_to_utf8(gbk_text());
  for (auto _ : state) benchmark::DoNotOptimize(codec::utf8_to_gbk(utf8));
  set_bytes(state, utf8.size());
}
void BM_url_encode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(codec::url_encode(gbk_text(), true, false));
  set_bytes(state, gbk_text().size());
}
void BM_url_decode(benchmark::State& state) {
  const Text enc = codec::url_encode(gbk_text(), true, false);
  for (auto _ : state) benchmark::DoNotOptimize(codec::url_decode(enc, false));
  set_bytes(state, enc.size());
}

}  // namespace

BENCHMARK(BM_base64_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_base64_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_base64_decode_fast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bytes_to_hex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hex_to_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gbk_to_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_utf8_to_gbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_url_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_url_decode)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
  // Freed 64 MiB results are kept for the next iteration, so the figures are the codecs' and not
  // those of the page faults of fresh memory.
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // Building both shared inputs here keeps their one-time cost out of the first benchmark that
  // uses them.
  random_bytes();
  gbk_text();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
