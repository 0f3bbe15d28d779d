#!/usr/bin/env bash
# Runs the JACK tests under ThreadSanitizer and sorts what it reports.
#
#   scripts/tsan.sh                  the list below (those that are tests in this checkout)
#   scripts/tsan.sh tst_midiclients  the tests named (any test of the build; one that is not
#                                    there is named and left out)
#   scripts/tsan.sh --build-only ... builds what the tests need and stops
#   scripts/tsan.sh --no-build ...   runs the tests as an earlier build made them
#
# Configures build-tsan/ (-DTREVALON_SANITIZE_THREAD=ON, Debug -O1 as the test build), builds
# only the tests it runs and what they start, and runs them with CTest, so that each has its
# environment, fixtures and private JACK servers as in the test build. ThreadSanitizer does not
# end a test: every process writes its reports to build-tsan/tsan-logs/<test>.<process id>.
# Then every report is printed, with a line above it that says which it is, in this order:
#   finding              a stack of the race (either access; either lock of a lock-order
#                        inversion) holds a frame of the project's own code, whatever else the
#                        report shows (a JACK port buffer included), or a stack was not restored
#   JACK port buffer     no frame of the project's, and the memory is a port buffer in the JACK
#                        server's shared memory: two clients of the test's process meet there, in
#                        the order the server gives their process callbacks through futexes that
#                        TSan does not see
#   outside the project  every frame of those stacks lies in Qt, libjack, libstdc++ or the C
#                        library
# and a summary counts them by kind and top frames. Exits 1 on any finding or failed test.
# tests/tsan-suppressions.txt holds what is left out before that, each entry with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
root=$PWD
build=build-tsan

# The JACK tests, then the unit tests of the JACK backend's parts.
default_tests=(tst_midiclients tst_processthreadcalls tst_jackprogramend tst_modeswitch tst_shareport tst_hostedburst
               tst_jackserverloss tst_jackrestart tst_jackchurn tst_midiring tst_jackslots
               tst_sysexassembler)
mode=all
case "${1:-}" in
    --build-only | --no-build) mode=${1#--}; shift ;;
esac
if [ $# -gt 0 ]; then
    wanted=("$@")
else
    wanted=("${default_tests[@]}")
fi

build_start=$SECONDS
if [ "$mode" != no-build ]; then
    install_missing_packages
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DTREVALON_SANITIZE_THREAD=ON -DTREVALON_SANITIZE=OFF -DTREVALON_BUILD_TESTS=ON \
        -DTREVALON_BUILD_BENCH=OFF >/dev/null
fi

known=$(cd "$build" && ctest -N | sed -n 's/^ *Test *#[0-9]*: *//p')
tests=()
for name in "${wanted[@]}"; do
    if grep -qx -- "$name" <<<"$known"; then
        tests+=("$name")
    else
        echo "tsan.sh: no test $name in this checkout: left out"
    fi
done
if [ ${#tests[@]} -eq 0 ]; then
    echo "tsan.sh: no test to run"
    exit 1
fi

if [ "$mode" != no-build ]; then
    cmake --build "$build" -j "$(build_jobs)" --target "${tests[@]}"
    phase_time "TSan build" "$build_start"
fi
[ "$mode" != build-only ] || exit 0
scripts/jack-reclaim.sh || true

logs=$build/tsan-logs
rm -rf "$logs"
mkdir -p "$logs"
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
status=0
timed "TSan run" ctest --test-dir "$build" -R "$pattern" --output-on-failure -j 2 || status=1

shopt -s nullglob
files=("$logs"/*)
if [ ${#files[@]} -eq 0 ]; then
    echo "ThreadSanitizer wrote no report."
    exit $status
fi

# One report runs from a "WARNING: ThreadSanitizer:" line to the next line of "=" signs. Its
# sections start two spaces in; the frames of a stack four spaces in, "#<n> <function> <file:line>
# (<module>+<offset>)". Where a block was allocated, where a mutex or a thread was created, is
# context, not a side of the race, except in a report about the thread itself (a thread leak).
findings=0
awk -v root="$root/" '
function flush(    kind, i, n) {
    if (!inReport)
        return
    inReport = 0
    # A frame of the project in a stack makes a report a finding, wherever its memory lies.
    if (project) {
        kind = "finding"
        findings++
    } else if (jackBuffer) {
        kind = "JACK port buffer"
        buffers++
    } else {
        kind = "outside the project"
        outside++
    }
    print ""
    print "---- " kind ": " test " (process " pid ")"
    for (i = 1; i <= lines; i++)
        print text[i]
    n = ++count[kind SUBSEP type SUBSEP tops]
    if (n == 1)
        order[++kinds] = kind SUBSEP type SUBSEP tops
}
function shortFrame(line,    f, at) {
    f = line
    sub(/^ *#[0-9]+ /, "", f)
    sub(/ \([^()]*\+0x[0-9a-f]*\)$/, "", f)
    while ((at = index(f, root)) > 0)
        f = substr(f, 1, at - 1) substr(f, at + length(root))
    return f
}
FNR == 1 {
    flush()
    test = FILENAME
    sub(/.*\//, "", test)
    pid = test
    sub(/\.[0-9]+$/, "", test)
    sub(/.*\./, "", pid)
}
/^WARNING: ThreadSanitizer: / {
    flush()
    inReport = 1
    lines = 0
    project = 0
    type = $0
    sub(/^WARNING: ThreadSanitizer: /, "", type)
    sub(/ \(pid=[0-9]+\)$/, "", type)
    tops = ""
    jackBuffer = 0
    # The stack of a report about one call (a signal-unsafe call) follows the warning directly.
    side = 1
    firstFrame = 1
    viaProject = 0
}
inReport && /^==================$/ { flush(); next }
inReport {
    text[++lines] = $0
    if ($0 ~ /^  Location is global .*\(jack-[0-9]+-[0-9]+\+0x[0-9a-f]+\)$/)
        jackBuffer = 1
    if ($0 ~ /^  [^ ]/) {
        side = !($0 ~ /^  Location is / || $0 ~ /^  Mutex M[0-9]+ .*created at:/ \
                 || ($0 ~ /^  Thread T[0-9]+ .*created (by|at)/ && type !~ /^thread leak/))
        firstFrame = side
        viaProject = 0
        next
    }
    if (side && $0 ~ /^    #[0-9]+ /) {
        mine = index($0, " " root) > 0
        if (mine)
            project = 1
        if (firstFrame) {
            tops = tops (tops == "" ? "" : "  <>  ") shortFrame($0)
            firstFrame = 0
            viaProject = mine
        } else if (mine && !viaProject) {
            tops = tops " (via " shortFrame($0) ")"
            viaProject = 1
        }
    } else if (side && $0 ~ /failed to restore the stack/) {
        # Without that stack the report cannot be cleared of the project.
        project = 1
        tops = tops (tops == "" ? "" : "  <>  ") "[stack not restored]"
    }
}
END {
    flush()
    print ""
    print "==== ThreadSanitizer: " findings + 0 " finding(s), " buffers + 0 " on JACK port buffers, " \
          outside + 0 " outside the project"
    for (i = 1; i <= kinds; i++) {
        split(order[i], part, SUBSEP)
        printf "%5d  %-19s  %s: %s\n", count[order[i]], part[1], part[2], part[3]
    }
    exit findings > 0 ? 1 : 0
}
' "${files[@]}" || findings=1

[ "$findings" -eq 0 ] || status=1
exit $status
