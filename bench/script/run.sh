#!/usr/bin/env bash
# MD5 of 1 MB in plain JavaScript: the system engine against node, same script, same run; and
# the V8 run's round trip for a small call after start (goal: median under 50 ms).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${MOHENG_BENCH_BUILD:-build-bench}"
out=$(QT_QPA_PLATFORM=offscreen "$build/bench/script/bench_script" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null)
echo "$out" | grep -E "median"
ours=$(echo "$out" | awk '/BM_SystemEngineMd5OneMegabyte.*_median/ {print $2}')
v8=$(echo "$out" | awk '/BM_V8SmallCallRoundTrip.*_median/ {print $2}')
peer=$(node -e '
const fs = require("fs"), vm = require("vm");
const dir = "node_modules/crypto-js/";
const ctx = vm.createContext({});
vm.runInContext(fs.readFileSync(dir + "core.js", "utf8") + "\n;" + fs.readFileSync(dir + "md5.js", "utf8") +
  "\n;var big = new Array(1024 * 1024 + 1).join(\"a\");", ctx);
const t = [];
for (let i = 0; i < 3; i++) { const t0 = process.hrtime.bigint(); vm.runInContext("CryptoJS.MD5(big).toString()", ctx);
  t.push(Number(process.hrtime.bigint() - t0) / 1e6); }
t.sort((a, b) => a - b); console.log(t[1].toFixed(1));')
echo "node (V8) MD5 1 MB median: ${peer} ms"
awk -v a="$ours" -v b="$peer" 'BEGIN { printf "ratio system engine / node: %.1f\n", a / b }'
echo "V8 round trip median: ${v8} ms (goal < 50 ms)"
