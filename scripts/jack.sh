# Starting and stopping the project's private JACK servers, sourced by the scripts that run one
# (run.sh, measure-idle-start.sh, jack-reclaim.sh, tests/support/jack-fixture.sh). Nothing here
# installs anything, so the test fixture can source it.
# shellcheck shell=bash

jack_scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Whether process $1 runs. A process that ended but was not yet reaped counts as gone: where the
# first process of the machine does not reap orphans (some containers), a server that ended stays
# a zombie, and its process directory stays too.
process_alive() {
    local state
    state=$(sed -n 's/^.*) \([A-Za-z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# Ends process $1: SIGTERM, then SIGKILL when it is still there after $2 tenths of a second, and
# at most 5 s more for it to go. Returns 1 when it had to be killed, 2 when even that did not end
# it; the caller says so.
stop_process() {
    local pid=$1 patience=$2 i
    kill -TERM "$pid" 2>/dev/null || return 0
    for ((i = 0; i < patience; i++)); do
        if ! process_alive "$pid"; then
            wait "$pid" 2>/dev/null || true
            return 0
        fi
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    # Not a blocking `wait`: a process stuck in the kernel outlives SIGKILL.
    for ((i = 0; i < 50; i++)); do
        if ! process_alive "$pid"; then
            wait "$pid" 2>/dev/null || true
            return 1
        fi
        sleep 0.1
    done
    return 2
}

# What stop_process's status $1 says after a patience of 5 s, to follow the process's name; nothing
# for 0.
stop_outcome() {
    case $1 in
        1) echo "did not end within 5 s of SIGTERM and had to be killed" ;;
        2) echo "did not end within 5 s of SIGTERM nor within 5 s of SIGKILL" ;;
    esac
}

# Whether process $1 is a JACK server named $2: a running jackd started with "-n $2". A process
# id read from a file may by now belong to another process, which must not be signalled.
is_jack_server() {
    local pid=$1 name=$2 args=() i
    [[ "$pid" =~ ^[1-9][0-9]*$ ]] || return 1
    process_alive "$pid" || return 1
    mapfile -d '' -t args <"/proc/$pid/cmdline" 2>/dev/null || return 1
    if [ ${#args[@]} -eq 0 ] || [ "$(basename -- "${args[0]}")" != jackd ]; then
        return 1
    fi
    for ((i = 1; i + 1 < ${#args[@]}; i++)); do
        if [ "${args[i]}" = -n ] && [ "${args[i + 1]}" = "$name" ]; then
            return 0
        fi
    done
    return 1
}

# Milliseconds since the epoch, from the shell itself (whatever the locale's decimal mark).
now_ms() {
    local us=${EPOCHREALTIME//[.,]/}
    echo $((us / 1000))
}

# How long jack_start waits for a new server to answer, and jack_answers for one jack_lsp, in
# seconds.
jack_start_seconds=10
jack_lsp_seconds=5

# jack_answers NAME
# Whether the JACK server NAME (the default server when NAME is empty) answers jack_lsp. jack_lsp
# never runs without a deadline: a JACK client killed while it opened leaves libjack's metadata
# lock held, and every later client, jack_lsp included, then hangs while it opens. Returns
# jack_lsp's status: 0 when the server answers, 124 when jack_lsp did not end within
# $jack_lsp_seconds, anything else when no such server runs.
jack_answers() {
    local which=(-u JACK_DEFAULT_SERVER)
    if [ -n "$1" ]; then
        which=("JACK_DEFAULT_SERVER=$1")
    fi
    env "${which[@]}" JACK_NO_START_SERVER=1 timeout -k 1 "$jack_lsp_seconds" jack_lsp </dev/null >/dev/null 2>&1
}

# jack_start NAME LOG [PIDFILE]
# Starts the server NAME, synchronous (-S: the asynchronous default loses MIDI messages on the
# dummy backend) on the dummy backend, in a session of its own so that Ctrl+C reaches it only
# through the script; its output goes to LOG. Sets jack_pid (and writes it to PIDFILE) at once,
# then waits up to $jack_start_seconds for the server to answer jack_lsp while the process lives.
# Returns 0 when it answers, 1 when the process ended, 2 when it did not answer in time (it then
# still runs: the caller stops it by jack_pid). On 1 and 2, jack_error says what happened.
jack_start() {
    local name=$1 log=$2 pidfile=${3:-} deadline answer=1
    jack_error=""
    setsid jackd -n "$name" -r -S -d dummy -r 48000 -p 128 </dev/null >"$log" 2>&1 &
    jack_pid=$!
    if [ -n "$pidfile" ]; then
        echo "$jack_pid" >"$pidfile"
    fi
    deadline=$(($(now_ms) + jack_start_seconds * 1000))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        answer=0
        jack_answers "$name" || answer=$?
        [ "$answer" -eq 0 ] && return 0
        if ! process_alive "$jack_pid"; then
            jack_error="jackd ended at start"
            return 1
        fi
        sleep 0.1
    done
    jack_error="the JACK server '$name' (jackd, pid $jack_pid) did not answer jack_lsp within $jack_start_seconds s"
    if [ "$answer" -eq 124 ]; then
        jack_error+=" (jack_lsp itself hung: libjack's lock may be held by a JACK client that was killed)"
    fi
    return 2
}

# jack_stop PID NAME
# Stops the server NAME of process PID (SIGTERM, SIGKILL after 5 s), then gives back its server
# slot if it kept one (a server that had to be killed does). A server that had to be killed, and
# a slot that cannot be given back, are warned about; this never fails, so a cleanup carries on.
jack_stop() {
    local pid=$1 name=$2 stopped=0
    stop_process "$pid" 50 || stopped=$?
    if [ "$stopped" -ne 0 ]; then
        echo "The JACK server '$name' (jackd, pid $pid) $(stop_outcome "$stopped")." >&2
    fi
    "$jack_scripts_dir/jack-reclaim.sh" "$name" || true
}
