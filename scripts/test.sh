#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test with CTest, then the short fuzz pass: every fuzz target replays its corpus and
# kept crash inputs and fuzzes for ten seconds (scripts/fuzz.sh), then the JACK backend's unit
# tests and tst_midiclients under ThreadSanitizer (scripts/tsan.sh). The fuzz and ThreadSanitizer
# builds compile beside CTest, on the processor time the tests leave. Exits non-zero on any
# failure. Each phase says how long it took ("time: ..."), and the run ends with all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

mkdir -p build-test
export TREVALON_PHASE_TIMES=$PWD/build-test/phase-times.txt
: >"$TREVALON_PHASE_TIMES"
run_start=$SECONDS

timed "install" install_missing_packages
timed "configure" cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DTREVALON_SANITIZE=ON -DTREVALON_BUILD_TESTS=ON -DTREVALON_BUILD_BENCH=ON
# How many cores other work leaves idle, from two seconds of /proc/stat (idle and I/O wait
# against all time, over every processor the kernel counts).
idle_cores() {
    local first second
    first=$(awk '/^cpu / { print $5 + $6, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat)
    sleep 2
    second=$(awk '/^cpu / { print $5 + $6, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat)
    awk -v a="$first" -v b="$second" -v cpus="$(grep -c '^cpu[0-9]' /proc/stat)" 'BEGIN {
        split(a, x, " "); split(b, y, " ")
        total = y[2] - x[2]
        printf "%d\n", (total > 0) ? cpus * (y[1] - x[1]) / total + 0.5 : cpus }'
}

# Every test has a deadline on the wall clock. Where other processes keep the cores busy, a test
# per core would leave each test half a core or less and push the heavier ones (a main window
# costs many seconds under the sanitizers) past their deadline: CTest runs as many tests at a
# time as there are idle cores, and at least two, which keep most of a core each beside a
# process per core. Measured before anything is built, so that the side builds below do not
# count as other work.
idle=$(idle_cores)
test_jobs=$idle
[ "$test_jobs" -le "$(build_jobs)" ] || test_jobs=$(build_jobs)
[ "$test_jobs" -ge 2 ] || test_jobs=2
# The fuzz targets and the ThreadSanitizer build compile beside the test build and CTest in the
# idle scheduling class: they get a core only while nothing else wants it, which on a two-core
# machine is much of the time the MIDI and program tests wait on servers, windows and timers.
# Their disk access waits for the others' too. What is left of them is built once CTest ends.
tsan_tests=(tst_midiring tst_jackslots tst_sysexassembler tst_midiclients)
side_log=build-test/side-builds.log
side_priority=()
if command -v chrt >/dev/null && chrt --idle 0 true 2>/dev/null; then
    side_priority=(chrt --idle 0)
fi
if command -v ionice >/dev/null && ionice -c 3 true 2>/dev/null; then
    side_priority=(ionice -c 3 "${side_priority[@]}")
fi
[ ${#side_priority[@]} -gt 0 ] || side_priority=(nice -n 19)
# In a process group of their own, which a run that ends early takes with it.
setsid "${side_priority[@]}" bash -c './scripts/fuzz.sh --build-only && ./scripts/tsan.sh --build-only "$@"' \
    side-builds "${tsan_tests[@]}" >"$side_log" 2>&1 &
side_builds=$!
trap 'kill -- "-$side_builds" 2>/dev/null || true' EXIT
timed "build" cmake --build build-test -j "$(build_jobs)" --target all-but-benchmarks
# The benchmarks (no test runs them; they are built so that they keep building) compile beside
# CTest in the same way.
setsid "${side_priority[@]}" cmake --build build-test -j "$(build_jobs)" >build-test/bench-build.log 2>&1 &
bench_build=$!
trap 'kill -- "-$side_builds" "-$bench_build" 2>/dev/null || true' EXIT
# A JACK client that a test kills or ends while it opens can leave libjack's metadata database
# (shared by every client of the machine) half made or locked, and every later client waiting on
# it: the guard mends that during the run (and first what an earlier run left), and says when.
scripts/jack-metadata-guard.sh --once
setsid scripts/jack-metadata-guard.sh &
metadata_guard=$!
trap 'kill -- "-$side_builds" "-$bench_build" "-$metadata_guard" 2>/dev/null || true' EXIT
# Slots that servers of earlier runs on this machine did not give back would make the MIDI
# tests' servers fail to start. One it cannot give back is warned about; the tests then fail
# on their own.
scripts/jack-reclaim.sh || true

echo "CTest runs $test_jobs tests at a time: $(build_jobs) cores are ours, and $idle of the machine's were idle."
status=0
timed "CTest" ctest --test-dir build-test --output-on-failure -j "$test_jobs" || status=$?
kill -- "-$metadata_guard" 2>/dev/null || true
# A skip is a result: every skip of the run, with its test and its reason (CTest's own summary
# above lists the test programs that ended as skipped).
skips=$(awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 } /^SKIP   :/ { sub(/^SKIP   : /, ""); print "  " test ": " $0 }' \
    build-test/Testing/Temporary/LastTest.log 2>/dev/null || true)
if [ -n "$skips" ]; then
    echo "Skipped in this run:"
    echo "$skips"
else
    echo "Nothing was skipped in this run."
fi
side_start=$SECONDS
side_status=0
wait "$side_builds" || side_status=$?
bench_status=0
wait "$bench_build" || bench_status=$?
trap - EXIT
phase_time "after CTest" "$side_start"
echo "The fuzz and ThreadSanitizer builds (beside CTest):"
grep -v '^\[ *[0-9]*%\]' "$side_log" || true
if [ "$bench_status" -ne 0 ]; then
    echo "The benchmarks did not build:"
    tail -n 60 build-test/bench-build.log
    status=1
fi
if [ "$side_status" -ne 0 ]; then
    echo "The fuzz or ThreadSanitizer build failed: its output is in $side_log."
    tail -n 60 "$side_log"
    status=1
else
    ./scripts/fuzz.sh --no-build 10 || status=1
    # The JACK backend's parts and one JACK test under ThreadSanitizer, in build-tsan/ (built only
    # for them): a report with a frame of the project's own code fails the run.
    ./scripts/tsan.sh --no-build "${tsan_tests[@]}" || status=1
fi

echo "Phase times:"
sed 's/^/  /' "$TREVALON_PHASE_TIMES"
TREVALON_PHASE_TIMES="" phase_time "whole run" "$run_start" | sed 's/^time: /  /'
exit $status
