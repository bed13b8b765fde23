#!/usr/bin/env bash
# A 256 MiB download as a user runs it: `moheng-cli http send --gbk` as a whole process beside
# `curl -o`, both from the same loopback server, both writing a file, outputs compared byte for byte
# before any time is printed; peak memory of each from /usr/bin/time -v; ratio curl / ours (>= 1.0:
# ours is as fast or faster). Then, labelled as such, the in-process figures: 1,000 sequential GETs
# (a new connection each) and the same download through each request engine's call and through the
# curl tool.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${MOHENG_BENCH_BUILD:-build-bench}"

# The peer and the meter are for this comparison only, so they are installed here rather than by setup.
missing=()
command -v curl >/dev/null 2>&1 || missing+=(curl)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
cmake -S . -B "$build" -DMOHENG_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_http moheng-cli >/dev/null
cli="$build/src/cli/moheng-cli"
# No proxy from the environment may stand between either client and the loopback server.
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/site"
line='The quick brown fox jumps over the lazy dog 0123456789, the same bytes for both clients.'
{ yes "$line" || true; } | head -c $((256 * 1024 * 1024)) >"$work/site/big.txt"

# A static file server on an ephemeral loopback port; it prints the port it got.
python3 -u - "$work/site" >"$work/port" 2>/dev/null <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *a: None
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(head -n1 "$work/port")/big.txt"

# One process under /usr/bin/time -v: "cpu_s wall_s peak_kib".
measure_once() {  # output-file command...
  local out=$1
  shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$out" 2>/dev/null
  awk -F': ' '
    /User time/ { u = $2 } /System time/ { s = $2 } /Maximum resident set size/ { m = $2 }
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); w = 0; for (i = 1; i <= n; i++) w = w * 60 + p[i] }
    END { printf "%.3f %.3f %d\n", u + s, w, m }' "$work/time.txt"
}
# Best wall and processor time of three runs (the machine is shared), and the largest peak memory.
measure() {
  local best_wall="" best_cpu="" peak=0 cpu wall mem
  for _ in 1 2 3; do
    read -r cpu wall mem < <(measure_once "$@")
    if [ -z "$best_wall" ] || awk "BEGIN{exit !($wall < $best_wall)}"; then best_wall=$wall; fi
    if [ -z "$best_cpu" ] || awk "BEGIN{exit !($cpu < $best_cpu)}"; then best_cpu=$cpu; fi
    [ "$mem" -gt "$peak" ] && peak=$mem
  done
  echo "$best_wall $best_cpu $peak"
}

ours=("$cli" http send --url "$url" --gbk)
peer=(curl -s "$url")
"${ours[@]}" >"$work/ours.out"
"${peer[@]}" >"$work/peer.out"
if ! cmp -s "$work/ours.out" "$work/site/big.txt" || ! cmp -s "$work/peer.out" "$work/site/big.txt"; then
  echo "256 MiB download: the outputs differ; no time is reported" >&2
  exit 1
fi
read -r ow oc om < <(measure "$work/ours.out" "${ours[@]}")
read -r pw pc pm < <(measure "$work/peer.out" "${peer[@]}")
printf '%-42s %8s %8s %9s   %8s %8s %9s   %9s\n' "256 MiB download, whole processes" "ours s" "cpu s" "peak MiB" \
  "curl s" "cpu s" "peak MiB" "curl/ours"
awk -v ow="$ow" -v oc="$oc" -v om="$om" -v pw="$pw" -v pc="$pc" -v pm="$pm" 'BEGIN {
  printf "%-42s %8.2f %8.2f %9.0f   %8.2f %8.2f %9.0f   %9.2f   (goal >= 0.80)\n",
    "http send --gbk > file  vs  curl -s > file", ow, oc, om / 1024, pw, pc, pm / 1024, pw / ow }'
kill "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
server_pid=""

out="$build/bench/http/result.json"
"$build/bench/http/bench_http" --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
echo "In-process (the engines called inside one process, not as a user runs them):"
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
