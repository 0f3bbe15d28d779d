#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks optimised, and runs each one.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

install_missing_packages
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTREVALON_BUILD_TESTS=OFF -DTREVALON_BUILD_BENCH=ON
cmake --build build-bench -j "$(build_jobs)"
for bench in build-bench/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    QT_QPA_PLATFORM=offscreen "$bench" "$@"
done
