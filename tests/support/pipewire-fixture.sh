#!/usr/bin/env bash
# Starts or stops the private PipeWire that the MIDI tests' PipeWire runs share.
#   pipewire-fixture.sh start <state-dir> <runtime-dir>
#   pipewire-fixture.sh stop  <state-dir> <runtime-dir>
# pipewire and wireplumber run without D-Bus on PipeWire's dummy driver; their configuration,
# logs and process ids are kept in <state-dir> (in the build folder), their sockets in the short
# <runtime-dir> (under /tmp: a socket's path holds at most 107 bytes). They are stopped by their
# process ids, and the stop removes <runtime-dir>. Both folders are named after the build folder,
# so a start after a run that was killed midway stops the daemons it left and takes the same
# folder again.
set -u
# shellcheck source=scripts/pipewire.sh
source "$(dirname "$0")/../../scripts/pipewire.sh"
action=$1 dir=$2 run=$3
log="$dir/pipewire.log"
mkdir -p "$dir"

case "$action" in
start)
    pw_stop "$dir" "$run"   # daemons left behind by an interrupted run
    pw_configure "$dir" || exit 1
    pw_runtime "$run" || exit 1
    echo "Starting a private PipeWire (runtime folder $run); waiting up to $jack_start_seconds s for it to answer jack_lsp"
    if pw_start "$dir" "$run" "$log"; then
        echo "PipeWire ready (pipewire pid $pw_pid, wireplumber pid $wp_pid)"
        exit 0
    fi
    echo "PipeWire did not start: $pw_error. Its log:"
    cat "$log" 2>/dev/null
    pw_stop "$dir" "$run" && pw_remove_runtime "$run"
    exit 1
    ;;
stop)
    if pw_stop "$dir" "$run"; then
        pw_remove_runtime "$run"
        echo "PipeWire stopped; $run removed"
    else
        echo "PipeWire did not stop; $run kept"
    fi
    ;;
*)
    echo "usage: $0 start|stop <state-dir> <runtime-dir>"
    exit 2
    ;;
esac
