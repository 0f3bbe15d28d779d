#!/usr/bin/env bash
# Starts or stops the private JACK server that the MIDI tests share.
#   jack-fixture.sh start <server-name> <state-dir>
#   jack-fixture.sh stop  <server-name> <state-dir>
# The server runs synchronously on the dummy backend: the asynchronous default loses messages.
set -u
# shellcheck source=scripts/jack.sh
source "$(dirname "$0")/../../scripts/jack.sh"
action=$1 name=$2 dir=$3
pidfile="$dir/jackd-$name.pid"
log="$dir/jackd-$name.log"
mkdir -p "$dir"
export JACK_DEFAULT_SERVER="$name" JACK_NO_START_SERVER=1

# Stops the server whose process id the pid file holds. The file may be left from a run long
# ago, its process id since reused: only a jackd of this name is stopped, else the file just goes.
stop_server() {
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    rm -f "$pidfile"
    is_jack_server "$pid" "$name" || return 0
    jack_stop "$pid" "$name"
}

case "$action" in
start)
    stop_server   # a server left behind by an interrupted run
    command -v jackd >/dev/null || { echo "jackd not installed (Debian package jackd2)"; exit 1; }
    echo "Starting the JACK server '$name'; waiting up to $jack_start_seconds s for it to answer jack_lsp"
    if jack_start "$name" "$log" "$pidfile"; then
        echo "JACK server '$name' ready (pid $jack_pid)"
        exit 0
    fi
    echo "JACK server '$name' did not start: $jack_error. Its log:"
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
