// In-memory micro-benchmarks of the cipher core, for run.sh to set beside the whole-process figures:
// run_cipher on 64 MiB (the part of `moheng-cli cipher encrypt` that is ours to make fast), the 36
// classic search combinations over 64 KiB beside crypto-js in node, and AES-128-CBC beside
// `openssl speed`.
#include <benchmark/benchmark.h>

#include "crypto/crypto_actions.h"

namespace {

const Text kKey = "1234567890123456";
const Text kIv = "abcdefghijklmnop";

// The same text the node peer builds.
Text sample_text(std::size_t n) {
  const Text line = "The quick brown fox jumps over the lazy dog 0123456789.\n";
  Text s;
  s.reserve(n + line.size());
  while (s.size() < n) s += line;
  s.resize(n);
  return s;
}

// The 36 combinations the search tries first, each one run_cipher call as the search makes it.
void BM_DecryptSearch64K(benchmark::State& state) {
  const Text cipher = crypto::run_cipher(crypto::Algorithm::AES, crypto::Direction::Encrypt, sample_text(65536), kKey,
                                         kIv, 0, 0, false, false)
                          .text;
  int answers = 0;
  for (auto _ : state) {
    for (int m = 0; m < crypto::kModeCount; ++m) {
      for (int p = 0; p < crypto::kPaddingCount; ++p) {
        const crypto::CryptoResult r =
            crypto::run_cipher(crypto::Algorithm::AES, crypto::Direction::Decrypt, cipher, kKey, kIv, m, p, false, false);
        answers += !r.text.empty();
      }
    }
  }
  state.counters["answers"] = static_cast<double>(answers) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecryptSearch64K)->Unit(benchmark::kMillisecond);

void BM_RunCipherEncrypt64M(benchmark::State& state) {
  const Text text = sample_text(64u << 20);
  for (auto _ : state) {
    crypto::CryptoResult r =
        crypto::run_cipher(crypto::Algorithm::AES, crypto::Direction::Encrypt, text, kKey, kIv, 0, 0, false, false);
    benchmark::DoNotOptimize(r.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RunCipherEncrypt64M)->Unit(benchmark::kMillisecond);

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
  if (!error.empty()) state.SkipWithError("the cipher engine failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_Aes128CbcEncrypt)->Arg(16384)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
