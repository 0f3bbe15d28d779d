#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test with CTest, then the short fuzz pass: every fuzz target replays its corpus and
# kept crash inputs and fuzzes for ten seconds (scripts/fuzz.sh). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

install_missing_packages
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DTREVALON_SANITIZE=ON -DTREVALON_BUILD_TESTS=ON -DTREVALON_BUILD_BENCH=ON
cmake --build build-test -j "$(build_jobs)"
# Slots that servers of earlier runs on this machine did not give back would make the MIDI
# tests' servers fail to start. One it cannot give back is warned about; the tests then fail
# on their own.
scripts/jack-reclaim.sh || true
status=0
(cd build-test && ctest --output-on-failure -j "$(build_jobs)") || status=$?
./scripts/fuzz.sh 10 || status=1
exit $status
