#!/usr/bin/env bash
# The window, offscreen. Start-up: the median of 15 starts; the goal is under 300 ms. Then the
# request page with a 50 MB answer from a loopback server the benchmark starts, end to end: shown,
# sent to the JSON page, loaded into the tree and formatted (one line of JSON), and shown and sent
# (many lines of markup), and sent to the text page (Base64) and the regex page (matched); each
# step's time, the window thread's longest busy stretch and the peak memory, then the bars (no
# stretch over 100 ms; growth at most three times the text held).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${MOHENG_BENCH_BUILD:-build-bench}"
cmake -S . -B "$build" -G Ninja -DMOHENG_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_startup bench_request_window >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/window/bench_startup" --benchmark_format=console 2>/dev/null | grep -E "median|mean|stddev"
# No proxy from the environment may stand between the page and the loopback server.
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
for shape in json html; do
  echo
  echo "== the request page with a 50 MB answer ($shape), end to end (offscreen)"
  QT_QPA_PLATFORM=offscreen "$build/bench/window/bench_request_window" 50 "$shape" 2>/dev/null
done
# The same answers sent to the text page (Base64 encoded) and the regex page (every number matched),
# each in a process of its own since peak memory is a high-water mark.
for shape in json html; do
  echo
  echo "== the text and regex pages with a 50 MB answer ($shape), end to end (offscreen)"
  QT_QPA_PLATFORM=offscreen "$build/bench/window/bench_request_window" 50 "$shape" --pages 2>/dev/null
done
