#!/usr/bin/env bash
# Keeps jackd's metadata database usable for the JACK clients of this user.
#   jack-metadata-guard.sh --once    looks once, mends what it finds, and exits
#   jack-metadata-guard.sh           looks every 2 s until it is stopped (test.sh runs it beside CTest)
#
# Every client of jackd's libjack opens one database, /dev/shm/jack_db-<uid>, as it opens (even
# with no server), and the first one makes it anew each time a server's end has removed it. A
# process that ends inside that step (killed, or ended while another of its threads opened a
# client) leaves the database half made or its lock held: from then on every client of the machine
# waits 18 s as it opens ("BDB1546 unable to join the environment"), or for good, until the next
# jackd ends cleanly and removes the folder. A JACK test run kills and ends many programs while they
# try to reach a server, so the guard opens a client now and then towards a server that never
# runs; when that open has not ended after $stalled_seconds s, it removes the folder as a server's
# end would, and says so. The next client makes the database anew; a client that was waiting on a
# half-made one makes it at its next try. One that waits on a lock of the old one waits on.
set -u
# shellcheck source=scripts/jack.sh
source "$(dirname "$0")/jack.sh"

folder=/dev/shm/jack_db-$(id -u)
# A refused open takes some 20 ms; libjack's first look again at a half-made database comes after
# 3 s.
stalled_seconds=4
# How long a probe that libjack holds is left to wait before it is stopped: a client stopped while
# it holds the lock (rather than waiting on it) would leave it held.
probe_limit_seconds=60
look_every_seconds=2
probe_server=trevalon-metadata-guard

command -v jack_lsp >/dev/null || exit 0

# Opens one client, returns 1 when it was still opening after $stalled_seconds s (it is then
# left to end by itself, or stopped after $probe_limit_seconds s, before the next look).
look() {
    local deadline probe
    [ -d "$folder" ] || return 0
    env -u LD_LIBRARY_PATH JACK_DEFAULT_SERVER=$probe_server JACK_NO_START_SERVER=1 \
        timeout -k 1 "$probe_limit_seconds" jack_lsp </dev/null >/dev/null 2>&1 &
    probe=$!
    deadline=$(($(now_ms) + stalled_seconds * 1000))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        if ! process_alive "$probe"; then
            wait "$probe" 2>/dev/null || true
            return 0
        fi
        sleep 0.05
    done
    echo "jack-metadata-guard: $(date +%T) a JACK client was still opening after $stalled_seconds s:" \
        "libjack's metadata database in $folder is half made or its lock is held by a process" \
        "that ended; removed it, as the end of a server does, so that the next client makes it anew"
    rm -rf -- "$folder"
    wait "$probe" 2>/dev/null || true
    return 1
}

if [ "${1:-}" = --once ]; then
    look || true
    exit 0
fi
trap 'exit 0' TERM INT
while :; do
    look || true
    sleep "$look_every_seconds" &
    wait $! || true
done
