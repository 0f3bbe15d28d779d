#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Trevalon Advanced Editor
# (or the Basic Editor: ./scripts/run.sh basic).
#
# ./scripts/run.sh --simulated [advanced|basic] starts the program beside the simulated
# controller, for trying the editors without one: both talk over JACK, on a private server on
# the dummy backend unless the JACK server the program would reach (JACK_DEFAULT_SERVER, or the
# default server when that is unset) already answers. Everything the script started is stopped,
# by its process id, when the program exits or on Ctrl+C; a server it did not start is left alone.
#
# For tests only: TREVALON_RUN_PROGRAM names a program to start in place of the editor, and
# TREVALON_RUN_SIMULATOR the simulated controller program; nothing is installed or built.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
source scripts/jack.sh

usage() {
    echo "usage: $0 [--simulated] [advanced|basic]" >&2
    exit 2
}

simulated=false
if [ "${1:-}" = --simulated ]; then
    simulated=true
    shift
fi
[ $# -le 1 ] || usage

# The firmware version each program expects on the controller, the version of the image it
# carries: a controller answering another version is offered an update instead of connecting.
program=trevalon-advanced-editor
path=app
firmware=2.0.4
case "${1:-advanced}" in
    advanced) ;;
    basic) program=trevalon-basic-editor; path=basic; firmware=2.0.3 ;;
    *) usage ;;
esac

if [ -n "${TREVALON_RUN_PROGRAM:-}" ]; then
    binary=$TREVALON_RUN_PROGRAM
    simulator=${TREVALON_RUN_SIMULATOR:-}
    if [ -n "$simulator" ]; then
        simulator=$(realpath -m "$simulator")
    fi
else
    install_missing_packages
    targets=("$program")
    simulator_option=()
    if [ "$simulated" = true ]; then
        targets+=(trevalon-simcontroller)
        simulator_option=(-DTREVALON_BUILD_SIMULATOR=ON)
    fi
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVALON_BUILD_TESTS=OFF -DTREVALON_BUILD_BENCH=OFF \
        "${simulator_option[@]}"
    cmake --build build -j "$(build_jobs)" --target "${targets[@]}"
    binary="$PWD/build/$path/$program"
    simulator="$PWD/build/tools/simcontroller/trevalon-simcontroller"
fi

run_program() {
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "No display found: running $program under Xvfb (a virtual display; nothing is shown on screen)."
        "$@" xvfb-run -a "$binary"
    else
        "$@" "$binary"
    fi
}

if [ "$simulated" = false ]; then
    run_program exec
fi

# From here on: the simulated controller.
jack_pid=""
simulator_pid=""
server=""
state_dir=$(dirname "$simulator")
jackd_log="$state_dir/simulated-jackd.log"
# Each simulated controller writes a log of its own, named after its process id (below): one
# started beside it by another run of this script, for either editor, never writes into it.
simulator_log=""
# One server name per build folder: a server that did not shut down cleanly keeps its slot
# until one of the same name starts again, and only a few slots exist on a machine.
own_server="trevalon-run-$(printf '%s' "$simulator" | md5sum | cut -c1-10)"
# Never let a JACK client start a server behind our back.
export JACK_NO_START_SERVER=1 TREVALON_MIDI_API=jack

fail() {
    echo "$*" >&2
    exit 1
}

cleanup() {
    trap '' INT TERM
    # The simulator first, so its JACK clients leave while their server still runs. A program
    # that was killed (Ctrl+C) leaves a synchronous server busy removing its clients for a while,
    # and the simulator's own leaving waits for that: it gets 2 s, the server 5 s.
    if [ -n "$simulator_pid" ]; then
        echo "Stopping the simulated controller (pid $simulator_pid)..."
        stop_process "$simulator_pid" 20 || true
        echo "What it received is kept in $simulator_log."
    fi
    if [ -n "$jack_pid" ]; then
        echo "Stopping the JACK server '$server' (pid $jack_pid)..."
        jack_stop "$jack_pid" "$server"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Whether the JACK server $1 (the default server when empty) answers: gives up with a clear
# message when jack_lsp hangs rather than waiting on it for good.
server_answers() {
    local answer=0 what="JACK server '$1'"
    [ -n "$1" ] || what="default JACK server"
    jack_answers "$1" || answer=$?
    if [ "$answer" -eq 124 ]; then
        fail "Gave up looking for the $what: jack_lsp did not answer within $jack_lsp_seconds s" \
            "(libjack makes every JACK client wait while a client that was killed holds its metadata lock;" \
            "scripts/jack-metadata-guard.sh --once mends that)."
    fi
    [ "$answer" -eq 0 ]
}

simulator_ready() {
    grep -qs '^simulated controller running' "$simulator_log"
}

# Says that $1 could not start because $2, with its output from $3.
could_not_start() {
    fail "$1 could not start: $2. Its output ($3):
$(cat "$3" 2>/dev/null)"
}

# Waits up to 10 s for the check $1 to pass while process $2 lives; otherwise says that $3
# could not start, with its output from $4.
await() {
    local check=$1 pid=$2 what=$3 log=$4
    local deadline
    echo "Waiting up to 10 s for ${what,} to be ready..."
    deadline=$(($(now_ms) + 10000))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        if $check; then
            return 0
        fi
        if ! process_alive "$pid"; then
            could_not_start "$what" "it exited" "$log"
        fi
        sleep 0.1
    done
    could_not_start "$what" "it was not ready after 10 s" "$log"
}

[ -n "$simulator" ] || fail "The simulated controller could not start: TREVALON_RUN_SIMULATOR names no program."
if [ ! -f "$simulator" ] || [ ! -x "$simulator" ]; then
    fail "The simulated controller could not start: $simulator is not an executable program."
fi

if [ -z "${JACK_DEFAULT_SERVER:-}" ]; then
    unset JACK_DEFAULT_SERVER
fi
echo "Looking for a JACK server that already runs (each check waits at most $jack_lsp_seconds s)..."
if [ -n "${JACK_DEFAULT_SERVER:-}" ] && server_answers "$JACK_DEFAULT_SERVER"; then
    echo "Using the JACK server '$JACK_DEFAULT_SERVER' that already runs (JACK_DEFAULT_SERVER); it is left running."
elif [ -z "${JACK_DEFAULT_SERVER:-}" ] && server_answers ""; then
    echo "Using the default JACK server that already runs; it is left running."
elif server_answers "$own_server"; then
    export JACK_DEFAULT_SERVER=$own_server
    echo "Using the JACK server '$own_server' that already runs (left by an earlier run?); it is left running."
else
    command -v jackd >/dev/null || fail "jackd could not start: it is not installed (Debian package jackd2)."
    server=$own_server
    export JACK_DEFAULT_SERVER=$server
    echo "Starting a private JACK server '$server' on the dummy backend; waiting up to $jack_start_seconds s for it to answer..."
    started=0
    jack_start "$server" "$jackd_log" || started=$?
    case $started in
        1) could_not_start jackd "it exited" "$jackd_log" ;;
        2) could_not_start jackd "$jack_error" "$jackd_log" ;;
    esac
    echo "Started a private JACK server '$server' on the dummy backend (pid $jack_pid)."
fi

# A third-revision controller (identity 13) with the firmware the program expects.
# The shell's process id is the simulator's once it has replaced itself with it.
setsid sh -c 'exec "$1" --pid 13 --fw "$2" >"$3-$$.log" 2>&1' sh \
    "$simulator" "$firmware" "$state_dir/simulated-controller" </dev/null &
simulator_pid=$!
simulator_log="$state_dir/simulated-controller-$simulator_pid.log"
await simulator_ready "$simulator_pid" "The simulated controller" "$simulator_log"
echo "Started the simulated controller (pid $simulator_pid): a third-revision Trevalon with firmware $firmware;" \
    "what it receives is written to $simulator_log."

status=0
run_program || status=$?
exit "$status"
