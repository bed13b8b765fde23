#!/usr/bin/env bash
# Times our codecs beside coreutils base64, basenc --base16 and iconv on the same 64 MiB inputs, in
# one run, as whole processes reading a file in blocks and writing to /dev/null (best of three). Prints
# each peer's time over ours (>= 1.0: ours is faster), then the in-memory throughput of every codec.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${MOHENG_BENCH_BUILD:-build-bench}"
cmake --build "$build" -j2 --target bench_codec bench_codec_tool >/dev/null
tool="$build/bench/codec/bench_codec_tool"

# coreutils and iconv (libc-bin) are part of every Debian system; nothing to install.
for p in base64 basenc iconv; do command -v "$p" >/dev/null || { echo "missing peer: $p" >&2; exit 1; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=$((64 * 1024 * 1024))
head -c "$size" /dev/urandom >"$work/data.bin"
base64 -w0 <"$work/data.bin" >"$work/data.b64"
basenc --base16 -w0 <"$work/data.bin" >"$work/data.hex"
# Mixed Chinese and ASCII text of whole lines, about 64 MiB in GBK.
line='中文编码测试，字符串转换 abc-123 URL/Base64 十六进制。'
gbk_line_len=$(printf '%s\n' "$line" | iconv -f UTF-8 -t GBK | wc -c)
{ yes "$line" || true; } | head -n $((size / gbk_line_len)) >"$work/data.utf8"
iconv -f UTF-8 -t GBK <"$work/data.utf8" >"$work/data.gbk"
"$tool" url-encode "$work/data.gbk" >"$work/data.url"

# Best processor time (user + system) of three runs, in nanoseconds. Processor time rather than
# wall time, because the machine is shared and wall time mostly measures the other users.
best_ns() {
  local best=0 d
  for _ in 1 2 3; do
    d=$({ TIMEFORMAT='%3U %3S'; time eval "$1" >/dev/null 2>&1; } 2>&1 | tail -1 |
      awk '{ printf "%d", ($1 + $2) * 1e9 }')
    if [ "$d" -le 0 ]; then d=1000000; fi  # below the clock's resolution: count 1 ms
    if [ "$best" -eq 0 ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best"
}

mbps() { awk -v b="$1" -v ns="$2" 'BEGIN { printf "%8.0f", b / 1048576 / (ns / 1e9) }'; }

printf '%-14s %10s %10s %-28s %7s\n' operation "ours MB/s" "peer MB/s" peer "ratio"
row() {  # name, input file, our operation, peer command (empty: none)
  local name=$1 file=$2 op=$3 peer=$4 bytes ours theirs
  bytes=$(stat -c %s "$file")
  ours=$(best_ns "'$tool' $op '$file'")
  if [ -n "$peer" ]; then
    # Both must write the same bytes, or the comparison means nothing.
    if ! cmp -s <("$tool" "$op" "$file") <(eval "$peer <'$file'"); then echo "$name: output differs from $peer" >&2; exit 1; fi
    theirs=$(best_ns "$peer <'$file'")
    printf '%-14s %10s %10s %-28s %7.2f\n' "$name" "$(mbps "$bytes" "$ours")" "$(mbps "$bytes" "$theirs")" \
      "$peer" "$(awk -v a="$theirs" -v b="$ours" 'BEGIN { print a / b }')"
  else
    printf '%-14s %10s %10s %-28s %7s\n' "$name" "$(mbps "$bytes" "$ours")" - "(none)" -
  fi
}
row base64_encode "$work/data.bin" base64-encode "base64 -w0"
row base64_decode "$work/data.b64" base64-decode "base64 -d"
row bytes_to_hex "$work/data.bin" hex-encode "basenc --base16 -w0"
row hex_to_bytes "$work/data.hex" hex-decode "basenc --base16 -d"
row gbk_to_utf8 "$work/data.gbk" gbk-to-utf8 "iconv -f GBK -t UTF-8"
row utf8_to_gbk "$work/data.utf8" utf8-to-gbk "iconv -f UTF-8 -t GBK"
row url_encode "$work/data.gbk" url-encode ""
row url_decode "$work/data.url" url-decode ""

echo
echo "in memory (64 MiB each):"
"$build/bench/codec/bench_codec" --benchmark_min_time=1 2>/dev/null | grep -E '^BM_' |
  awk '{ printf "  %-24s %8s %s  %s %s\n", $1, $2, $3, $(NF-1), $NF }'
