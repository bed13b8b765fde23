#!/usr/bin/env bash
# First `moheng-cli regex match '\d+'` on a 64 MiB text as a user runs it, beside `grep -oP` and
# node's RegExp printing the same lines: whole processes, outputs checked byte for byte first (a
# mismatch fails the run), processor and wall time with peak memory, ratios peer / ours. Then,
# labelled as such, the in-memory micro-benchmark: a global match of \d+ and of [\u4e00-\u9fa5]+
# by our engine beside node's RegExp, ratio node time / our time.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${MOHENG_BENCH_BUILD:-$here/../../build-bench}"
corpus="$build/bench/regex/corpus-64m.txt"
[ -f "$corpus" ] || node "$here/make_corpus.js" "$corpus" 64
echo "corpus: $corpus ($(stat -c %s "$corpus") bytes, UTF-8; ours reads it as GBK)"

cmake --build "$build" -j2 --target moheng-cli regex_bench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$here/../whole_process.sh"
command -v grep >/dev/null && command -v node >/dev/null || { echo "missing peer: grep or node" >&2; exit 1; }
# grep prints the matches; moheng-cli and the node script number them, one row each.
grep -oP '\d+' <"$corpus" >"$work/grep.out"
awk '{ printf "%d\t%s\n", NR, $0 }' "$work/grep.out" >"$work/rows.out"
echo "$(wc -l <"$work/grep.out") matches"
row_header "moheng-cli, 64 MiB, whole processes"
ours=("$build/src/cli/moheng-cli" regex match '\d+')
peer=(grep -oP '\d+')
row "regex match '\d+'" "-" "$work/rows.out" "$corpus" ours "$work/grep.out" "$corpus" peer
peer=(node "$here/node_lines.js")
row "regex match '\d+'" ">= 1" "$work/rows.out" "$corpus" ours "$work/rows.out" "$corpus" peer
echo
echo "In-memory micro-benchmarks (no process, no input or output):"

node_out="$(node "$here/node_bench.js" "$corpus" 3)"
ours_json="$(MOHENG_REGEX_CORPUS="$corpus" "$build/bench/regex/regex_bench" --benchmark_format=json 2>/dev/null)"

NODE_OUT="$node_out" OURS_JSON="$ours_json" node -e '
  const node = Object.fromEntries(process.env.NODE_OUT.trim().split("\n").map((l) => {
    const [p, n, ms] = l.split("\t"); return [p, { n: Number(n), ms: Number(ms) }];
  }));
  const ours = {};
  for (const b of JSON.parse(process.env.OURS_JSON).benchmarks) ours[b.name.replace(/\/iterations:.*/, "")] = b;
  const rows = [["\\d+", "digits"], ["[\\u4e00-\\u9fa5]+", "han"]];
  const ratio = (a, b) => (a / b).toFixed(2);
  for (const [pattern, key] of rows) {
    const warm = ours["match/" + key + "/0"], cold = ours["match/" + key + "/1"];
    const read = ours["match_and_read/" + key], n = node[pattern];
    const same = warm.matches === n.n ? "same count" : `COUNTS DIFFER (ours ${warm.matches})`;
    console.log(`${pattern}: ${n.n} matches, ${same}`);
    console.log(`  node exec loop            ${n.ms.toFixed(1)} ms`);
    console.log(`  ours, repeated run        ${warm.real_time.toFixed(1)} ms  ratio ${ratio(n.ms, warm.real_time)}`);
    console.log(`  ours, first run (cold)    ${cold.real_time.toFixed(1)} ms  ratio ${ratio(n.ms, cold.real_time)}`);
    console.log(`  ours + every match as GBK ${read.real_time.toFixed(1)} ms  ratio ${ratio(n.ms, read.real_time)}`);
  }
  console.log(`GBK to UTF-8 of the subject alone: ${ours["convert"].real_time.toFixed(1)} ms`);
'
