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

# Ends process $1: SIGTERM, then SIGKILL when it is still there after $2 tenths of a second.
# Returns 1 when it had to be killed.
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
    wait "$pid" 2>/dev/null || true
    return 1
}

# jack_start NAME LOG [PIDFILE]
# Starts the server NAME, synchronous (-S: the asynchronous default loses MIDI messages on the
# dummy backend) on the dummy backend, in a session of its own so that Ctrl+C reaches it only
# through the script; its output goes to LOG. Sets jack_pid (and writes it to PIDFILE) at once,
# then waits up to 10 s for the server to answer while the process lives. Returns 0 when it
# answers, 1 when the process ended, 2 when it did not answer in time (it then still runs).
jack_start() {
    local name=$1 log=$2 pidfile=${3:-} i
    setsid jackd -n "$name" -r -S -d dummy -r 48000 -p 128 </dev/null >"$log" 2>&1 &
    jack_pid=$!
    if [ -n "$pidfile" ]; then
        echo "$jack_pid" >"$pidfile"
    fi
    for ((i = 0; i < 100; i++)); do
        if JACK_DEFAULT_SERVER=$name JACK_NO_START_SERVER=1 jack_lsp </dev/null >/dev/null 2>&1; then
            return 0
        fi
        process_alive "$jack_pid" || return 1
        sleep 0.1
    done
    return 2
}

# jack_stop PID NAME
# Stops the server NAME of process PID (SIGTERM, SIGKILL after 5 s), then gives back its server
# slot if it kept one (a server that had to be killed does). A slot that cannot be given back is
# warned about by jack-reclaim.sh; this never fails, so a cleanup carries on.
jack_stop() {
    local pid=$1 name=$2
    stop_process "$pid" 50 || true
    "$jack_scripts_dir/jack-reclaim.sh" "$name" || true
}
