#!/usr/bin/env bash
# First moheng-cli itself, as a user runs it, beside coreutils base64 and iconv on the same 64 MiB
# inputs: whole processes, outputs checked byte for byte first (a mismatch fails the run), processor
# and wall time with peak memory from /usr/bin/time -v, ratios peer / ours. Then the codecs alone
# through a small bench tool beside the same peers (best of three), then the in-memory throughput of
# every codec; both labelled as such.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${MOHENG_BENCH_BUILD:-build-bench}"
cmake --build "$build" -j2 --target bench_codec bench_codec_tool moheng-cli >/dev/null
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

# ---- moheng-cli as whole processes
cli="$build/src/cli/moheng-cli"
source "$(dirname "$0")/../whole_process.sh"
crlf=$'\r\n'
# The fast encoder writes 64-character lines, each ending in CR LF, then one more CR LF.
{ base64 -w64 <"$work/data.bin" | sed 's/$/\r/'; printf '%s' "$crlf"; } >"$work/fast.b64"
# The decoder writes the bytes, then the box's closing CR LF.
{ cat "$work/data.bin"; printf '%s' "$crlf"; } >"$work/data.bin.crlf"
iconv -f GBK -t UTF-8 <"$work/data.gbk" >"$work/iconv.utf8"
# The conversion buttons' first line (label, converted text, CR LF); the second line, the same input
# read as hexadecimal, has no peer and is not compared.
{ printf '%s' '编码_gb2312到utf8：' | iconv -t GBK; cat "$work/iconv.utf8"; printf '%s' "$crlf"; } >"$work/g2u.prefix"
{ printf '%s' '编码_utf8到gb2312：' | iconv -t GBK; cat "$work/data.gbk"; printf '%s' "$crlf"; } >"$work/u2g.prefix"

row_header "moheng-cli, 64 MiB, whole processes"
ours=("$cli" text base64-encode --fast --gbk); peer=(base64 -w0)
row "text base64-encode --fast --gbk" ">= 1" "$work/fast.b64" "$work/data.bin" ours "$work/data.b64" "$work/data.bin" peer
ours=("$cli" text base64-decode --fast --gbk); peer=(base64 -d)
row "text base64-decode --fast --gbk" ">= 1" "$work/data.bin.crlf" "$work/data.b64" ours "$work/data.bin" "$work/data.b64" peer
ours=("$cli" text utf8-encode --gbk); peer=(iconv -f GBK -t UTF-8)
row "text utf8-encode --gbk (GBK to UTF-8)" ">= 1" "$work/g2u.prefix" "$work/data.gbk" ours "$work/iconv.utf8" "$work/data.gbk" peer
ours=("$cli" text utf8-decode --gbk); peer=(iconv -f UTF-8 -t GBK)
row "text utf8-decode --gbk (UTF-8 to GBK)" ">= 1" "$work/u2g.prefix" "$work/data.utf8" ours "$work/data.gbk" "$work/data.utf8" peer
echo
echo "The codecs alone through bench_codec_tool (not moheng-cli), best of three:"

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
tool_row() {  # name, input file, our operation, peer command (empty: none)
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
tool_row base64_encode "$work/data.bin" base64-encode "base64 -w0"
tool_row base64_decode "$work/data.b64" base64-decode "base64 -d"
tool_row bytes_to_hex "$work/data.bin" hex-encode "basenc --base16 -w0"
tool_row hex_to_bytes "$work/data.hex" hex-decode "basenc --base16 -d"
tool_row gbk_to_utf8 "$work/data.gbk" gbk-to-utf8 "iconv -f GBK -t UTF-8"
tool_row utf8_to_gbk "$work/data.utf8" utf8-to-gbk "iconv -f UTF-8 -t GBK"
tool_row url_encode "$work/data.gbk" url-encode ""
tool_row url_decode "$work/data.url" url-decode ""

echo
echo "in memory (64 MiB each):"
"$build/bench/codec/bench_codec" --benchmark_min_time=1 2>/dev/null | grep -E '^BM_' |
  awk '{ printf "  %-24s %8s %s  %s %s\n", $1, $2, $3, $(NF-1), $NF }'
