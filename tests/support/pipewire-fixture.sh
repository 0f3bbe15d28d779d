#!/usr/bin/env bash
# Starts or stops the private PipeWire that the MIDI tests' PipeWire runs share.
#   pipewire-fixture.sh start <state-dir>
#   pipewire-fixture.sh stop  <state-dir>
# pipewire and wireplumber run without D-Bus on PipeWire's dummy driver, with the runtime folder
# <state-dir>/run; they are stopped by their process ids.
set -u
# shellcheck source=scripts/pipewire.sh
source "$(dirname "$0")/../../scripts/pipewire.sh"
action=$1 dir=$2
log="$dir/pipewire.log"
mkdir -p "$dir"

case "$action" in
start)
    pw_stop "$dir"   # daemons left behind by an interrupted run
    pw_configure "$dir" || exit 1
    echo "Starting a private PipeWire in $dir; waiting up to $jack_start_seconds s for it to answer jack_lsp"
    if pw_start "$dir" "$log"; then
        echo "PipeWire ready (pipewire pid $pw_pid, wireplumber pid $wp_pid)"
        exit 0
    fi
    echo "PipeWire did not start: $pw_error. Its log:"
    cat "$log" 2>/dev/null
    pw_stop "$dir"
    exit 1
    ;;
stop)
    pw_stop "$dir"
    echo "PipeWire in $dir stopped"
    ;;
*)
    echo "usage: $0 start|stop <state-dir>"
    exit 2
    ;;
esac
