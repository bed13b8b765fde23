#!/usr/bin/env bash
# Start-up of the window (offscreen): the median of 15 starts; the goal is under 300 ms.
set -euo pipefail
build="${MOHENG_BENCH_BUILD:-build-bench}"
QT_QPA_PLATFORM=offscreen "$build/bench/window/bench_startup" --benchmark_format=console 2>/dev/null | grep -E "median|mean|stddev"
