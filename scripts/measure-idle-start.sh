#!/usr/bin/env bash
# Measures both editors idle beside a JACK server with no controller (CPU in % of one core,
# resident memory, threads, over 30 s; for the Advanced Editor also its own heap, what is resident
# less mapped files and JACK's shared memory) and the Advanced Editor's start to its event loop
# against an empty Qt widgets program (the median of pairs run one after the other); prints each
# figure beside its goal.
#
#   scripts/measure-idle-start.sh [build-dir]      (default: build-bench, as scripts/bench.sh makes it)
#
# Builds the two programs and the empty widgets program (bench/startup/) in the build folder,
# Release.
# Each program says on standard output when its event loop runs if TREVALON_QUIT_WHEN_SHOWN is
# set, and quits. Environment: MEASURE_PLATFORM=offscreen (default) or xvfb; MEASURE_IDLE_SECONDS (30);
# MEASURE_SETTLE_SECONDS (5, after the start, before the idle window); MEASURE_START_RUNS (15);
# MEASURE_CORES (0,1: the two cores the start pairs run on).
# The programs run in a temporary home with the update check pointed at 127.0.0.1, against a
# private synchronous JACK server on the dummy backend named after the build folder; the script
# stops what it started by process id.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
source scripts/jack.sh
build=$(realpath -m "${1:-build-bench}")
platform=${MEASURE_PLATFORM:-offscreen}
idle_s=${MEASURE_IDLE_SECONDS:-30}
settle_s=${MEASURE_SETTLE_SECONDS:-5}
runs=${MEASURE_START_RUNS:-15}

configure_bench_build "$build"
cmake --build "$build" -j "${MEASURE_BUILD_JOBS:-4}" \
    --target trevalon-advanced-editor trevalon-basic-editor startup_emptywidgets >/dev/null
advanced=$build/app/trevalon-advanced-editor
basic=$build/basic/trevalon-basic-editor
empty=$build/bench/startup_emptywidgets

work=$(mktemp -d)
jack_pid="" xvfb_pid="" prog_pid=""
cleanup() {
    [ -n "$prog_pid" ] && kill -TERM "$prog_pid" 2>/dev/null && wait "$prog_pid" 2>/dev/null || true
    [ -z "$jack_pid" ] || jack_stop "$jack_pid" "$name"
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/Orvanta Instruments" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[General]\nsoftwareUpdateCheckUrl=http://127.0.0.1:9/softwareVersionCheck.json\n' \
    >"$XDG_CONFIG_HOME/Orvanta Instruments/Trevalon Advanced Editor.conf"

# The JACK server: private, synchronous, dummy backend (the test bench's settings). A program
# ended by a signal leaves its clients behind, and a synchronous server can then stall the next
# program's clients, so each idle run gets a fresh server.
name="trevalon-measure-$(echo -n "$build" | md5sum | cut -c1-10)"
export JACK_DEFAULT_SERVER=$name JACK_NO_START_SERVER=1 TREVALON_MIDI_API=jack
start_jack() {
    jack_start "$name" "$work/jackd.log" && return 0
    echo "JACK server did not start: $jack_error. Its log:"; cat "$work/jackd.log"; exit 1
}
stop_jack() {
    jack_stop "$jack_pid" "$name"
    jack_pid=""
}

if [ "$platform" = xvfb ]; then
    for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
else
    export QT_QPA_PLATFORM=offscreen
fi

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }
# Times the program's threads went to sleep and were woken since they started (a JACK client the
# server wakes every period shows as hundreds a second).
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n + 0 }'; }

# idle <label> <goal-cpu-%> <goal-MiB> <goal-heap-MiB or ""> <program> [working dir]
idle() {
    local label=$1 goal_cpu=$2 goal_mib=$3 goal_heap=$4 program=$5 dir=${6:-$work}
    start_jack
    (cd "$dir" && exec "$program") >"$work/$label.log" 2>&1 &
    prog_pid=$!
    sleep "$settle_s"
    kill -0 "$prog_pid" 2>/dev/null || { echo "$label ended early:"; tail -20 "$work/$label.log"; exit 1; }
    local t0 c0 w0 peak=0 rss
    t0=$(date +%s%N)
    c0=$(cpu_ticks "$prog_pid")
    w0=$(wakeups "$prog_pid")
    for _ in $(seq 1 "$idle_s"); do
        sleep 1
        rss=$(status_kib "$prog_pid" VmRSS)
        [ "$rss" -gt "$peak" ] && peak=$rss
    done
    local c1 w1 t1 threads anon file shmem
    c1=$(cpu_ticks "$prog_pid")
    w1=$(wakeups "$prog_pid")
    t1=$(date +%s%N)
    threads=$(status_kib "$prog_pid" Threads)
    anon=$(status_kib "$prog_pid" RssAnon)
    file=$(status_kib "$prog_pid" RssFile)
    shmem=$(status_kib "$prog_pid" RssShmem)
    kill -TERM "$prog_pid" 2>/dev/null; wait "$prog_pid" 2>/dev/null || true
    prog_pid=""
    stop_jack
    awk -v label="$label" -v dc=$((c1 - c0)) -v hz="$ticks" -v ns=$((t1 - t0)) -v kib="$peak" \
        -v threads="$threads" -v gc="$goal_cpu" -v gm="$goal_mib" -v anon="$anon" -v file="$file" \
        -v shmem="$shmem" -v gh="$goal_heap" -v wakes=$((w1 - w0)) 'BEGIN {
        cpu = 100 * dc / hz / (ns / 1e9); mib = kib / 1024
        printf "%-34s CPU %5.2f %% of one core (goal < %s %%)  %s\n", label, cpu, gc, cpu < gc ? "met" : "NOT met"
        printf "%-34s resident %5.1f MiB at most (goal < %s MiB)  %s\n", "", mib, gm, mib < gm ? "met" : "NOT met"
        printf "%-34s   at the end: own memory %.1f MiB, mapped files %.1f MiB, shared memory (JACK) %.1f MiB\n", "",
            anon / 1024, file / 1024, shmem / 1024
        if (gh != "")
            printf "%-34s own heap %5.1f MiB (resident less mapped files and JACK'"'"'s shared memory; goal <= %s MiB)  %s\n", "",
                anon / 1024, gh, anon / 1024 <= gh ? "met" : "NOT met"
        printf "%-34s threads %d, woken %.0f times a second\n", "", threads, wakes / (ns / 1e9) }'
}

# Wall time of one run until the program says its event loop runs, in ms (the exit after it is
# not counted).
start_ms() {
    local t0 t1 line=""
    t0=$(date +%s%N)
    exec 3< <(TREVALON_QUIT_WHEN_SHOWN=1 timeout 60 "${pin[@]}" "$@" 2>/dev/null </dev/null)
    read -r line <&3 || true
    t1=$(date +%s%N)
    cat <&3 >/dev/null
    exec 3<&-
    [ "$line" = "event loop running" ] || { echo "$* did not reach its event loop" >&2; exit 1; }
    echo $(((t1 - t0) / 1000000))
}
# The pairs run on two pinned cores (MEASURE_CORES, default 0,1) where taskset and the cores exist.
pin=()
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
    pin=(taskset -c "${MEASURE_CORES:-0,1}")
fi
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== idle beside a JACK server, no controller ($platform, ${idle_s} s after ${settle_s} s)"
idle "trevalon-advanced-editor" 0.5 80 60 "$advanced"
idle "trevalon-basic-editor" 0.5 80 "" "$basic" "$build/basic"

echo "== start to the event loop ($platform, median of $runs pairs on cores ${pin[2]:-any}, the window built and shown)"
start_jack
start_ms "$empty" >/dev/null
start_ms "$advanced" >/dev/null
e_times=() a_times=()
for _ in $(seq 1 "$runs"); do
    e_times+=("$(start_ms "$empty")")
    a_times+=("$(start_ms "$advanced")")
done
e=$(printf '%s\n' "${e_times[@]}" | median)
a=$(printf '%s\n' "${a_times[@]}" | median)
awk -v e="$e" -v a="$a" 'BEGIN {
    r = a / e
    printf "%-34s %6.0f ms\n", "empty Qt widgets program", e
    printf "%-34s %6.0f ms  = %.2fx the empty program (goal <= 7x)  %s\n", "trevalon-advanced-editor", a, r, r <= 7 ? "met" : "NOT met" }'
