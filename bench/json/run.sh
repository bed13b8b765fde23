#!/usr/bin/env bash
# JSON as users run it. First moheng-cli's json commands as whole processes beside jq on the same
# 100 MB document (UTF-8, Chinese in its strings): outputs are checked before any time is printed
# and a mismatch fails the run; peak memory (from /usr/bin/time) stands beside each time; ratios
# are peer / ours (>= 1.0: ours is faster). Then the JSON page in the window, end to end. Last,
# in-memory micro-benchmarks of the reader beside RapidJSON and nlohmann::json, labelled as such.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${MOHENG_BENCH_BUILD:-build-bench}"

# The peers are for these comparisons only, so they are installed here rather than by setup.
missing=()
for p in jq time rapidjson-dev nlohmann-json3-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOHENG_BUILD_BENCH=ON -DMOHENG_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target moheng-cli bench_json bench_json_window >/dev/null
cli="$build/src/cli/moheng-cli"

dir="$build/bench/json"
mkdir -p "$dir"
data="$dir/data.json"
zeros="$dir/zeros.json"
small="$dir/small.json"
[ -s "$data" ] || python3 bench/json/gen_json.py "$data" $((100 * 1024 * 1024))
[ -s "$small" ] || python3 bench/json/gen_json.py "$small" $((20 * 1024 * 1024))
[ -s "$zeros" ] || python3 -c "import sys; n=10*1024*1024; open(sys.argv[1],'w').write('['+','.join(['0']*n)+']')" "$zeros"
out="$dir/out"
mkdir -p "$out"

# run NAME INPUT OUTPUT COMMAND...: runs once, records "wall cpu peak_kb" in $out/NAME.time.
run() {
  local name=$1 input=$2 output=$3
  shift 3
  /usr/bin/time -f "%e %U %S %M" -o "$out/$name.time" "$@" < "$input" > "$output"
}
fail() { echo "MISMATCH: $*" >&2; exit 1; }

echo "== whole processes, one run each"
echo "input: $(du -h "$data" | cut -f1) $data; $(du -h "$zeros" | cut -f1) $zeros"
run ours_format "$data" "$out/ours.format" "$cli" json format
run jq_format "$data" "$out/jq.format" jq .
run ours_compress "$data" "$out/ours.compress" "$cli" json compress
run jq_compress "$data" "$out/jq.compress" jq -c .
run ours_nodes "$zeros" "$out/ours.nodes" "$cli" json nodes

# Checks before any figure. jq writes numbers and escapes its own way (and indents with blanks where
# the format button indents with TABs and CR LF), so the formatted and compressed outputs are
# compared as parsed documents: jq -c of ours against jq -c of the input.
jq -c . "$out/ours.format" | cmp -s - "$out/jq.compress" || fail "json format does not hold the input's document"
jq -c . "$out/ours.compress" | cmp -s - "$out/jq.compress" || fail "json compress does not hold the input's document"
# The compress button's text is the minifier's, byte for byte: checked against the minifier
# itself (jsmin run by node) on a 20 MB document.
node -e '
  const fs = require("fs");
  const jsmin = require(process.argv[1]).jsmin;
  fs.writeFileSync(process.argv[3], jsmin("\n" + fs.readFileSync(process.argv[2], "utf8"), 2).slice(1));
' "$PWD/node_modules/jsmin/jsmin.js" "$small" "$out/jsmin.small"
"$cli" json compress < "$small" > "$out/ours.small"
cmp -s "$out/ours.small" "$out/jsmin.small" || fail "json compress differs from the minifier on $small"
rows=$(wc -l < "$out/ours.nodes")
[ "$rows" -eq $((10 * 1024 * 1024 + 1)) ] || fail "json nodes wrote $rows rows for $((10 * 1024 * 1024)) elements"
[ "$(tail -n 1 "$out/ours.nodes")" = "$(printf '[%d]\t2\t1\t0' $((10 * 1024 * 1024 - 1)))" ] || fail "json nodes: last row"
echo "outputs checked: format and compress hold the document (as parsed by jq), compress equals the minifier byte for byte, nodes wrote every row"

python3 - "$out" "$data" "$zeros" <<'PY'
import os, sys
out, data, zeros = sys.argv[1:4]
def t(name):
    wall, user, sys_, kb = open(os.path.join(out, name + ".time")).read().split()[-4:]
    return float(wall), float(user) + float(sys_), int(kb) / 1024
size = lambda p: os.path.getsize(p) / 2**20
print("%-16s %22s %22s %14s %14s" % ("", "ours: wall (cpu) s", "jq: wall (cpu) s", "ratio jq/ours", "ours peak MB"))
for work, ours, peer, inp, outp in (("json format", "ours_format", "jq_format", data, "ours.format"),
                                    ("json compress", "ours_compress", "jq_compress", data, "ours.compress"),
                                    ("json nodes", "ours_nodes", None, zeros, "ours.nodes")):
    w, c, m = t(ours)
    bar = 2 * size(inp) + size(os.path.join(out, outp))
    if peer:
        pw, pc, pm = t(peer)
        print("%-16s %11.2f (%6.2f) %14.2f (%6.2f) %6.2f (%5.2f) %7.0f / %.0f  (jq %.0f MB)" % (work, w, c, pw, pc, pw / w, pc / c, m, bar, pm))
    else:
        print("%-16s %11.2f (%6.2f) %22s %14s %7.0f / %.0f" % (work, w, c, "(no peer)", "", m, bar))
print("(ratio: wall (processor time); peak beside the bar of twice the input plus the output)")
PY

echo
echo "== the JSON page in the window, end to end (offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bench/json/bench_json_window" $((50 * 1024 * 1024)) 2>/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/json/bench_json_window" $((50 * 1024 * 1024)) lines 2>/dev/null

echo
echo "== in-memory micro-benchmarks (the reader alone, no process, no conversion)"
res="$dir/result.json"
MOHENG_JSON_BENCH_FILE="$data" QT_QPA_PLATFORM=offscreen "$build/bench/json/bench_json" \
  --benchmark_format=json --benchmark_out="$res" --benchmark_out_format=json >/dev/null 2>&1
python3 - "$res" <<'PY'
import json, sys
rows = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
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
print("tree: 1,000,000 nodes parsed, loaded, root expanded and painted: real %.1f ms, cpu %.1f ms"
      % (tree["real_time"], tree["cpu_time"]))
PY
