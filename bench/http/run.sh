#!/usr/bin/env bash
# 1,000 sequential GETs (a new connection each) and one 256 MiB download on loopback, through each
# request engine and through the curl tool, in one run; prints curl's time over ours (>= 1.0: ours
# is as fast or faster).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${MOHENG_BENCH_BUILD:-build-bench}"

# The peer is for this comparison only, so it is installed here rather than by setup.
if ! command -v curl >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends curl >/dev/null
fi
cmake -S . -B "$build" -DMOHENG_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_http >/dev/null

out="$build/bench/http/result.json"
# No proxy from the environment may stand between curl and the loopback server.
env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY -u all_proxy -u ALL_PROXY \
  "$build/bench/http/bench_http" --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
python3 - "$out" <<'PY'
import json, sys
rows = {b["name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
for work, label in (("Gets", "1,000 GETs, new connection each"), ("Big", "one 256 MiB download")):
    curl = rows["BM_CurlTool_" + work]
    print(f"{label}: curl {curl:.0f} ms")
    for engine in ("AccessEngine", "ObjectEngine"):
        ours = rows[f"BM_{engine}_{work}"]
        print(f"  {engine:13s} {ours:8.0f} ms   ratio curl/ours = {curl / ours:.2f}")
PY
