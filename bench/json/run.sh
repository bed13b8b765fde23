#!/usr/bin/env bash
# Reads a generated 100 MB JSON text with our document, RapidJSON and nlohmann::json in one run and
# prints each peer's time over ours (>= 1.0: ours is faster); then the tree's load of a million nodes.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${MOHENG_BENCH_BUILD:-build-bench}"

# The peers are for this comparison only, so they are installed here rather than by setup.
missing=()
for p in rapidjson-dev nlohmann-json3-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1
fi
# Configure again so the build sees the peers' headers, then build only this benchmark.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOHENG_BUILD_BENCH=ON -DMOHENG_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bench_json >/dev/null

data="$build/bench/json/data.json"
if [ ! -s "$data" ]; then python3 bench/json/gen_json.py "$data" $((100 * 1024 * 1024)); fi
echo "input: $(du -h "$data" | cut -f1) ($data)"

out="$build/bench/json/result.json"
MOHENG_JSON_BENCH_FILE="$data" QT_QPA_PLATFORM=offscreen "$build/bench/json/bench_json" \
  --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
python3 - "$out" <<'PY'
import json, sys
rows = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
# Wall time and processor time both: on a shared machine the processor time is the steadier figure.
ours = rows["BM_JsonDocument_parse"]
print("%-24s %9s %9s" % ("", "real ms", "cpu ms"))
print("%-24s %9.1f %9.1f  (%d nodes)" % ("JsonDocument::parse", ours["real_time"], ours["cpu_time"], int(ours.get("nodes", 0))))
for peer, label in (("BM_RapidJSON_parse", "RapidJSON DOM parse"), ("BM_nlohmann_parse", "nlohmann::json::parse")):
    if peer not in rows:
        print("%-24s not built (headers missing)" % label)
        continue
    p = rows[peer]
    print("%-24s %9.1f %9.1f  ratio peer/ours: real %.2f, cpu %.2f" % (label, p["real_time"], p["cpu_time"],
          p["real_time"] / ours["real_time"], p["cpu_time"] / ours["cpu_time"]))
tree = rows["BM_TreeLoad_1M"]
print("tree: 1,000,000 nodes parsed, loaded, root expanded and painted: real %.1f ms, cpu %.1f ms (goal < 1000 ms)"
      % (tree["real_time"], tree["cpu_time"]))
PY
