#!/usr/bin/env bash
# The hosted soak run (bench/soak/soak_hosted.cpp): builds the Advanced Editor optimised and the
# simulated controller into build-bench, then drives the program in hosted mode at 1000 sensor
# control changes a second.
#
#   scripts/soak.sh [minutes]        (default 10; at least 2)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

install_missing_packages
build=$(realpath -m build-bench)
configure_bench_build "$build" -DTREVALON_BUILD_SIMULATOR=ON
cmake --build "$build" -j "$(build_jobs)" --target soak_hosted trevalon-advanced-editor
exec "$build/bench/soak_hosted" "$@"
