#!/usr/bin/env bash
# A global match of \d+ and of [\u4e00-\u9fa5]+ over a 64 MiB text: our engine and node's RegExp in
# the same run, then the ratio node time / our time (above 1.0 means ours is faster).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${MOHENG_BENCH_BUILD:-$here/../../build-bench}"
corpus="$build/bench/regex/corpus-64m.txt"
[ -f "$corpus" ] || node "$here/make_corpus.js" "$corpus" 64
echo "corpus: $corpus ($(stat -c %s "$corpus") bytes, UTF-8; ours reads it as GBK)"

node_out="$(node "$here/node_bench.js" "$corpus" 3)"
ours_json="$(MOHENG_REGEX_CORPUS="$corpus" "$build/bench/regex/regex_bench" --benchmark_format=json 2>/dev/null)"

NODE_OUT="$node_out" OURS_JSON="$ours_json" node -e '
  const node = Object.fromEntries(process.env.NODE_OUT.trim().split("\n").map((l) => {
    const [p, n, ms] = l.split("\t"); return [p, { n: Number(n), ms: Number(ms) }];
  }));
  const ours = {};
  for (const b of JSON.parse(process.env.OURS_JSON).benchmarks) ours[b.name.replace(/\/iterations:.*/, "")] = b;
  const rows = [["\\d+", "digits"], ["[\\u4e00-\\u9fa5]+", "han"]];
  for (const [pattern, key] of rows) {
    const a = ours["match/" + key], r = ours["match_and_read/" + key], n = node[pattern];
    const same = a.matches === n.n ? "same count" : `COUNTS DIFFER (ours ${a.matches})`;
    console.log(`${pattern.padEnd(18)} node ${n.ms.toFixed(1)} ms, ours ${a.real_time.toFixed(1)} ms ` +
      `(ratio ${(n.ms / a.real_time).toFixed(2)}); ours reading every match as text ${r.real_time.toFixed(1)} ms ` +
      `(ratio ${(n.ms / r.real_time).toFixed(2)}); ${n.n} matches, ${same}`);
  }
'
