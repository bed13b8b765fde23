# Shared by the bench/<name>/run.sh scripts (sourced, not run): whole processes under /usr/bin/time -v,
# outputs checked byte for byte before any time is printed, ratios printed as peer / ours.
# The caller sets $work (a scratch folder) before calling row.

[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }

# One process: "cpu_ns wall_ns peak_kib". The command's standard input and output are the files named.
measure_once() {  # stdin stdout command...
  local in=$1 out=$2
  shift 2
  /usr/bin/time -v -o "$work/time.txt" "$@" <"$in" >"$out" 2>/dev/null
  awk -F': ' '
    /User time/ { u = $2 } /System time/ { s = $2 } /Maximum resident set size/ { m = $2 }
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); w = 0; for (i = 1; i <= n; i++) w = w * 60 + p[i] }
    END { printf "%.0f %.0f %.0f\n", (u + s) * 1e9, w * 1e9, m }' "$work/time.txt"
}

# Best processor time and best wall time of three runs (the machine is shared: processor time is the
# fairer figure, wall time is printed beside it), and the largest peak memory.
measure() {  # stdin stdout command...
  local best_cpu=0 best_wall=0 peak=0 cpu wall mem
  for _ in 1 2 3; do
    read -r cpu wall mem < <(measure_once "$@")
    [ "$cpu" -le 0 ] && cpu=1000000  # below the clock's resolution: count 1 ms
    [ "$wall" -le 0 ] && wall=1000000
    if [ "$best_cpu" -eq 0 ] || [ "$cpu" -lt "$best_cpu" ]; then best_cpu=$cpu; fi
    if [ "$best_wall" -eq 0 ] || [ "$wall" -lt "$best_wall" ]; then best_wall=$wall; fi
    if [ "$mem" -gt "$peak" ]; then peak=$mem; fi
  done
  echo "$best_cpu $best_wall $peak"
}

row_header() {  # title
  printf '%-36s %8s %8s %8s   %8s %8s %8s   %s\n' "$1" "ours cpu" "wall" "peak MiB" "peer cpu" "wall" \
    "peak MiB" "peer/ours cpu, wall (goal) peer"
}

# Checks, then times, our command beside the peer's. Our output must equal our expected file (or,
# with a file name ending in ".prefix", begin with it); the peer's must equal its expected file.
row() {  # name goal our-expected our-stdin our-command(array name) peer-expected peer-stdin peer-command(array name)
  local name=$1 goal=$2 our_expect=$3 our_in=$4 peer_expect=$6 peer_in=$7
  local -n our_cmd=$5 peer_cmd=$8
  "${our_cmd[@]}" <"$our_in" >"$work/ours.out"
  "${peer_cmd[@]}" <"$peer_in" >"$work/peer.out" 2>/dev/null
  local ok=1
  if [[ $our_expect == *.prefix ]]; then
    cmp -s -n "$(stat -c %s "$our_expect")" "$work/ours.out" "$our_expect" || ok=0
  else
    cmp -s "$work/ours.out" "$our_expect" || ok=0
  fi
  cmp -s "$work/peer.out" "$peer_expect" || ok=0
  if [ $ok -ne 1 ]; then
    echo "$name: the outputs differ; no time is reported" >&2
    exit 1
  fi
  local o p
  # Into a file, not /dev/null: grep, for one, stops at the first match when it sees /dev/null.
  o=($(measure "$our_in" "$work/timed.out" "${our_cmd[@]}"))
  p=($(measure "$peer_in" "$work/timed.out" "${peer_cmd[@]}"))
  awk -v n="$name" -v g="$goal" -v oc="${o[0]}" -v ow="${o[1]}" -v om="${o[2]}" -v pc="${p[0]}" -v pw="${p[1]}" \
    -v pm="${p[2]}" -v peer="${peer_cmd[0]##*/}" 'BEGIN {
      printf "%-36s %7.2fs %7.2fs %8.0f   %7.2fs %7.2fs %8.0f   %5.2f %5.2f (%s) %s\n", n, oc / 1e9, ow / 1e9,
        om / 1024, pc / 1e9, pw / 1e9, pm / 1024, pc / oc, pw / ow, g, peer }'
}
