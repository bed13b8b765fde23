// The cipher search over 64 KiB and AES-128-CBC encryption, for run.sh to set beside crypto-js in
// node and `openssl speed`.
#include <benchmark/benchmark.h>

#include "crypto/crypto_actions.h"

namespace {

const Text kKey = "1234567890123456";
const Text kIv = "abcdefghijklmnop";

// The same 64 KiB text the node peer builds.
Text sample_text(std::size_t n) {
  const Text line = "The quick brown fox jumps over the lazy dog 0123456789.\n";
  Text s;
  while (s.size() < n) s += line;
  s.resize(n);
  return s;
}

void BM_DecryptSearch64K(benchmark::State& state) {
  const Text cipher = crypto::run_cipher(crypto::Algorithm::AES, crypto::Direction::Encrypt, sample_text(65536), kKey,
                                         kIv, 0, 0, false, false)
                         .text;
  int lines = 0;
  for (auto _ : state) {
    // An expected text that never matches makes the search try all 36 combinations.
    crypto::SearchOutcome o = crypto::cipher_search(crypto::Algorithm::AES, crypto::Direction::Decrypt, cipher, kKey,
                                                    kIv, "no match", [&](const Text&) { ++lines; });
    benchmark::DoNotOptimize(o);
  }
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecryptSearch64K)->Unit(benchmark::kMillisecond);

void BM_Aes128CbcEncrypt(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const Bytes plain(n, 'a');
  const crypto::WordBytes key = crypto::key_material_utf8(Bytes(kKey.begin(), kKey.end()));
  const crypto::WordBytes iv = crypto::key_material_utf8(Bytes(kIv.begin(), kIv.end()));
  Text error;
  for (auto _ : state) {
    Bytes c = crypto::encrypt_bytes(crypto::Algorithm::AES, key, iv, 0, 0, plain, error);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_Aes128CbcEncrypt)->Arg(16384)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
