#!/usr/bin/env bash
# Installs what is missing, builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/, and runs every one of them: first the crash
# inputs kept under fuzz/crashes/<target>/, then its seed corpus, then fuzzing until the given
# number of seconds (default 60) have passed. A crash, a sanitizer report, a leak or an input
# that takes longer than the timeout keeps its input under fuzz/crashes/<target>/ and fails the
# run. Targets run side by side, one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

# --build-only builds the targets and stops; --no-build runs what an earlier build made.
mode=all
case "${1:-}" in
    --build-only | --no-build) mode=${1#--}; shift ;;
esac
seconds="${1:-60}"
case "$seconds" in
    '' | *[!0-9]*) echo "usage: $0 [--build-only | --no-build] [seconds]"; exit 2 ;;
esac
# Longest one input may take; the slowest seeds take about a second.
input_timeout=30

if [ "$mode" != no-build ]; then
    install_missing_packages
    build_start=$SECONDS
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
        -DCMAKE_CXX_COMPILER=clang++-14 -DTREVALON_SANITIZE=ON -DTREVALON_BUILD_TESTS=ON \
        -DTREVALON_BUILD_BENCH=OFF -DTREVALON_BUILD_FUZZ=ON
    cmake --build build-fuzz -j "$(build_jobs)" --target fuzz-targets
    phase_time "fuzz build" "$build_start"
fi
[ "$mode" != build-only ] || exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

logs=build-fuzz/logs
mkdir -p "$logs"

# One target: the kept crash inputs once each, then the seed corpus and fuzzing. New inputs that
# widen coverage go to build-fuzz/corpus/<target>/ and are not kept in the source tree.
run_target() {
    local name="$1"
    local binary="build-fuzz/fuzz/fuzz_$name"
    local crashes="fuzz/crashes/$name"
    local log="$logs/$name.log"
    mkdir -p "$crashes" "build-fuzz/corpus/$name" "fuzz/corpus/$name"
    : >"$log"
    local kept=("$crashes"/*)
    if [ -e "${kept[0]}" ]; then
        if ! "$binary" -timeout="$input_timeout" "${kept[@]}" >>"$log" 2>&1; then
            echo "FAIL $name: a kept crash input under $crashes still fails (see $log)"
            return 1
        fi
    fi
    if ! "$binary" -max_total_time="$seconds" -timeout="$input_timeout" -print_final_stats=1 \
        -artifact_prefix="$crashes/" "build-fuzz/corpus/$name" "fuzz/corpus/$name" >>"$log" 2>&1; then
        echo "FAIL $name: crash input kept under $crashes (see $log)"
        return 1
    fi
    echo "ok   $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs in ${seconds} s"
}

targets=()
for source in fuzz/*.cpp; do
    targets+=("$(basename "$source" .cpp)")
done

pass_start=$SECONDS
status=0
running=0
for name in "${targets[@]}"; do
    if [ "$running" -ge "$(build_jobs)" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
    run_target "$name" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
phase_time "fuzz pass" "$pass_start"
if [ "$status" -ne 0 ]; then
    echo "Fuzzing found a fault: the inputs are under fuzz/crashes/."
fi
exit "$status"
