#!/usr/bin/env bash
# Starts or stops the private JACK server that the MIDI tests share.
#   jack-fixture.sh start <server-name> <state-dir>
#   jack-fixture.sh stop  <server-name> <state-dir>
# The server runs synchronously on the dummy backend: the asynchronous default loses messages.
set -u
action=$1 name=$2 dir=$3
pidfile="$dir/jackd-$name.pid"
log="$dir/jackd-$name.log"
mkdir -p "$dir"
export JACK_DEFAULT_SERVER="$name" JACK_NO_START_SERVER=1

stop_server() {
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    rm -f "$pidfile"
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    # Killed, it keeps its server slot until a server of its name starts again.
    "$(dirname "$0")/../../scripts/jack-reclaim.sh" "$name"
    return 0
}

case "$action" in
start)
    stop_server   # a server left behind by an interrupted run
    command -v jackd >/dev/null || { echo "jackd not installed (Debian package jackd2)"; exit 1; }
    setsid jackd -n "$name" -r -S -d dummy -r 48000 -p 128 </dev/null >"$log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 1 100); do
        if jack_lsp >/dev/null 2>&1; then
            echo "JACK server '$name' ready (pid $(cat "$pidfile"))"
            exit 0
        fi
        kill -0 "$(cat "$pidfile")" 2>/dev/null || break
        sleep 0.1
    done
    echo "JACK server '$name' did not start; its log:"
    cat "$log"
    stop_server
    exit 1
    ;;
stop)
    stop_server
    echo "JACK server '$name' stopped"
    ;;
*)
    echo "usage: $0 start|stop <server-name> <state-dir>"; exit 2 ;;
esac
