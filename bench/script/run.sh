#!/usr/bin/env bash
# MD5 of 1 MB in plain JavaScript: the system engine against node, same script, same run; the V8
# run's round trip for a small call after start (goal: median under 50 ms); and what the browser
# environment adds to a click on 系统运行 / V8运行 for a 1 MB script (goal: under 200 ms).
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
sys0=$(echo "$out" | awk '/BM_ClickLoadAndSystemRunOneMegabyte\/0.*_median/ {print $2}')
sys1=$(echo "$out" | awk '/BM_ClickLoadAndSystemRunOneMegabyte\/1.*_median/ {print $2}')
v80=$(echo "$out" | awk '/BM_ClickV8RunOneMegabyte\/0.*_median/ {print $2}')
v81=$(echo "$out" | awk '/BM_ClickV8RunOneMegabyte\/1.*_median/ {print $2}')
echo "1 MB script, load + 系统运行: ${sys0} ms plain, ${sys1} ms with the browser environment (in memory)"
echo "1 MB script, V8运行: ${v80} ms plain, ${v81} ms with the browser environment (in memory)"
awk -v a="$sys0" -v b="$sys1" -v c="$v80" -v d="$v81" \
  'BEGIN { printf "browser environment adds: system %.0f ms, V8 %.0f ms (goal < 200 ms)\n", b - a, d - c }'
