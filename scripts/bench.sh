#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks optimised, and runs each one.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

install_missing_packages
# Optimised and without the tests, even where build-bench was configured otherwise.
configure_bench_build build-bench -DCMAKE_BUILD_TYPE=Release -DTREVALON_BUILD_TESTS=OFF
cmake --build build-bench -j "$(build_jobs)"
# Goals are stated for medians of 5 runs on two pinned cores; a benchmark with a goal prints it
# beside its figure. Arguments replace the repetitions (for example --benchmark_filter=...).
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
    args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
fi
pin=()
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
    pin=(taskset -c 0,1)
fi
for bench in build-bench/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    QT_QPA_PLATFORM=offscreen "${pin[@]}" "$bench" "${args[@]}"
done
# Both programs idle beside a JACK server, and the Advanced Editor's start, with every benchmark.
if [ $# -eq 0 ]; then
    echo "== idle and start-up (scripts/measure-idle-start.sh)"
    "${pin[@]}" scripts/measure-idle-start.sh build-bench
fi
