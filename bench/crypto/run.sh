#!/usr/bin/env bash
# Runs our crypto benchmarks beside crypto-js in node and `openssl speed`, and prints the ratios.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${MOHENG_BENCH_BUILD:-$root/build-bench}"
bin="$build/bench/crypto/crypto_bench"
# The peers: node comes with the project's setup; the openssl command line is installed when missing.
if ! command -v openssl >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends openssl >/dev/null
fi
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$bin" --benchmark_format=json --benchmark_min_time=0.5s >"$json" 2>/dev/null ||
  "$bin" --benchmark_format=json --benchmark_min_time=0.5 >"$json"

ours_search_ms=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print([b for b in d["benchmarks"] if b["name"].startswith("BM_DecryptSearch64K")][0]["real_time"])' "$json")
ours_cbc=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print([b for b in d["benchmarks"] if b["name"]=="BM_Aes128CbcEncrypt/16384"][0]["bytes_per_second"])' "$json")
ours_cbc_1m=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print([b for b in d["benchmarks"] if b["name"]=="BM_Aes128CbcEncrypt/1048576"][0]["bytes_per_second"])' "$json")

node_search_ms=$(node "$here/search_node.js" "$root/node_modules" 3)

# openssl speed prints thousands of bytes per second for each block size.
ossl_k=$(openssl speed -evp aes-128-cbc -bytes 16384 -seconds 2 2>/dev/null | awk '/^(AES-128-CBC|aes-128-cbc)/ {v=$NF} END {sub(/k$/, "", v); print v}')

python3 - "$ours_search_ms" "$node_search_ms" "$ours_cbc" "$ours_cbc_1m" "$ossl_k" <<'PY'
import sys
ours_ms, node_ms, cbc, cbc1m, ossl_k = map(float, sys.argv[1:])
ossl = ossl_k * 1000
print(f"36-combination decrypt search, 64 KiB AES-CBC data: ours {ours_ms:.2f} ms, crypto-js in node {node_ms:.2f} ms"
      f" -> {node_ms / ours_ms:.1f}x faster (goal >= 20x)")
print(f"AES-128-CBC encrypt, 16 KiB buffers: ours {cbc / 1e6:.0f} MB/s, openssl speed {ossl / 1e6:.0f} MB/s"
      f" -> {cbc / ossl:.2f} of openssl (goal >= 0.5); 1 MiB buffers: ours {cbc1m / 1e6:.0f} MB/s")
PY
