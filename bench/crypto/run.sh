#!/usr/bin/env bash
# The cipher commands as a user runs them: moheng-cli as a whole process beside `openssl enc` on the
# same 64 MiB text with the same key and IV, outputs compared byte for byte before any time is
# printed. Times are processor time (user + system, best of three: the machine is shared, so wall
# time mostly measures the other users; the best wall time is printed beside it), with each
# process's peak memory from /usr/bin/time -v. Ratios are peer / ours. Then, labelled as such, the
# in-memory micro-benchmarks: the cipher core alone, the search beside crypto-js in node and
# `openssl speed`.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${MOHENG_BENCH_BUILD:-$root/build-bench}"
cmake --build "$build" -j2 --target moheng-cli crypto_bench >/dev/null
cli="$build/src/cli/moheng-cli"
bin="$build/bench/crypto/crypto_bench"

# The peers and the meter: openssl's command line and GNU time are installed when missing; node
# comes with the project's setup.
missing=()
command -v openssl >/dev/null 2>&1 || missing+=(openssl)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
size=$((64 * 1024 * 1024))
line='The quick brown fox jumps over the lazy dog 0123456789, key and IV as the page takes them.'
{ yes "$line" || true; } | head -c "$size" >"$work/plain.txt"
key=1234567890123456
iv=abcdefghijklmnop
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
khex=$(hex "$key")
ivhex=$(hex "$iv")
# The passphrase form's input, as `openssl enc` writes it (MD5 key derivation, one round, as
# CryptoJS has it); openssl warns that this derivation is old, which is the point here.
openssl enc -aes-256-cbc -md md5 -pass pass:secret -base64 -A -in "$work/plain.txt" -out "$work/salted.b64" 2>/dev/null

source "$here/../whole_process.sh"
row_header "64 MiB, whole processes"

ours_enc=("$cli" cipher encrypt --alg AES --mode 0 --padding 0 --key "$key" --iv "$iv")
peer_enc=(openssl enc -aes-128-cbc -base64 -A -K "$khex" -iv "$ivhex")
openssl enc -aes-128-cbc -base64 -A -K "$khex" -iv "$ivhex" -in "$work/plain.txt" -out "$work/cipher.b64"
row "AES-128-CBC encrypt to Base64" ">= 0.5" "$work/cipher.b64" "$work/plain.txt" ours_enc "$work/cipher.b64" "$work/plain.txt" peer_enc

ours_dec=("$cli" cipher decrypt --alg AES --mode 0 --padding 0 --key "$key" --iv "$iv")
peer_dec=(openssl enc -d -aes-128-cbc -base64 -A -K "$khex" -iv "$ivhex")
row "AES-128-CBC decrypt from Base64" "-" "$work/plain.txt" "$work/cipher.b64" ours_dec "$work/plain.txt" "$work/cipher.b64" peer_dec

ours_pass=("$cli" cipher decrypt --alg AES --mode 0 --padding 0 --passphrase secret)
peer_pass=(openssl enc -d -aes-256-cbc -md md5 -pass pass:secret -base64 -A)
row "passphrase (Salted__) decrypt" "-" "$work/plain.txt" "$work/salted.b64" ours_pass "$work/plain.txt" "$work/salted.b64" peer_pass

echo
echo "In-memory micro-benchmarks (no process, no input or output conversion):"
json="$work/bench.json"
"$bin" --benchmark_format=json --benchmark_min_time=0.5s >"$json" 2>/dev/null ||
  "$bin" --benchmark_format=json --benchmark_min_time=0.5 >"$json"
node_search_ms=$(node "$here/search_node.js" "$root/node_modules" 3)
# openssl speed prints thousands of bytes per second for each block size.
ossl_k=$(openssl speed -evp aes-128-cbc -bytes 16384 -seconds 2 2>/dev/null |
  awk '/^(AES-128-CBC|aes-128-cbc)/ {v=$NF} END {sub(/k$/, "", v); print v}')
python3 - "$json" "$node_search_ms" "$ossl_k" <<'PY'
import json, sys
d = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
node_ms, ossl = float(sys.argv[2]), float(sys.argv[3]) * 1000
search = d["BM_DecryptSearch64K"]["cpu_time"]
core = d["BM_RunCipherEncrypt64M"]
print(f"  run_cipher encrypt, 64 MiB text to Base64 (the core of the command above): {core['cpu_time']:.0f} ms processor time")
print(f"  36-combination decrypt search, 64 KiB AES-CBC data: ours {search:.2f} ms, crypto-js in node {node_ms:.2f} ms"
      f" -> peer/ours {node_ms / search:.1f}")
for n in ("BM_Aes128CbcEncrypt/16384", "BM_Aes128CbcEncrypt/1048576"):
    bps = d[n]["bytes_per_second"]
    print(f"  AES-128-CBC encrypt_bytes, {n.split('/')[1]} B buffers: ours {bps / 1e6:.0f} MB/s,"
          f" openssl speed (16 KiB) {ossl / 1e6:.0f} MB/s -> ours/openssl {bps / ossl:.2f}")
PY
