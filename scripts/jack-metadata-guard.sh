#!/usr/bin/env bash
# Keeps jackd's metadata database usable for the JACK clients of this user.
#   jack-metadata-guard.sh --once    looks once, mends what it finds, and exits
#   jack-metadata-guard.sh           looks every second until it is stopped (test.sh runs it beside
#                                    CTest)
#
# Every client of jackd's libjack opens one database, /dev/shm/jack_db-<uid>, as it opens (even
# with no server), and the first one makes it anew each time a server's end has removed it. A
# process that ends inside that step (killed, or ended while another of its threads opened a
# client) leaves the database half made or its lock held: from then on every client of the machine
# waits 18 s as it opens ("BDB1546 unable to join the environment"), or for good, until the next
# jackd ends cleanly and removes the folder. A JACK test run kills and ends many programs while they
# try to reach a server, so the guard removes the folder, as a server's end would, and says so:
# - at once where the database is half made (a file of it missing, or its first region shorter
#   than a page) and no process has a file of it open or mapped: no one is making it any more;
# - where a client it opens towards a server that never runs has not ended after
#   $stalled_seconds s (a lock held by a process that ended, or a half-made database that clients
#   keep looking at).
# The next client makes the database anew; a client that was waiting on a half-made one makes it at
# its next look (libjack looks again after 3 s, then 9 s). One that waits on a lock of the old one
# waits on.
set -u
# shellcheck source=scripts/jack.sh
source "$(dirname "$0")/jack.sh"

folder=/dev/shm/jack_db-$(id -u)
# A refused open takes some 20 ms; libjack's first look again at a half-made database comes after
# 3 s. A healthy open slower than this on a swamped machine costs only a database made anew.
stalled_seconds=2
# How long a probe that libjack holds is left to wait before it is stopped: a client stopped while
# it holds the lock (rather than waiting on it) would leave it held.
probe_limit_seconds=60
look_every_seconds=1
probe_server=trevalon-metadata-guard

command -v jack_lsp >/dev/null || exit 0

# Whether a process has a file of the folder open or mapped (a client making the database holds
# its first region open from the moment it creates it).
held() {
    find /proc/[0-9]*/fd -maxdepth 1 -lname "$folder/*" -print -quit 2>/dev/null | grep -q . \
        || grep -qsF "$folder/" /proc/[0-9]*/maps
}

# Whether the database's folder holds a half-made database: its first region there, but shorter
# than a page, or another of its files missing.
half_made() {
    local size file
    size=$(stat -c %s "$folder/__db.001" 2>/dev/null) || return 1
    [ "$size" -lt 4096 ] && return 0
    for file in __db.002 __db.003 metadata.db; do
        [ -e "$folder/$file" ] || return 0
    done
    return 1
}

mend() {
    echo "jack-metadata-guard: $(date +%T) $1: removed $folder, as the end of a server does," \
        "so that the next JACK client makes libjack's metadata database anew"
    rm -rf -- "$folder"
}

# Returns 1 when it removed a half-made database that no process is making any more.
look_at_files() {
    half_made || return 0
    held && return 0
    # Looked at again: the process that made it may have ended normally just now.
    half_made || return 0
    mend "the database was half made and no process held it (one ended while it made it)"
    return 1
}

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
    mend "a JACK client was still opening after $stalled_seconds s (the database is half made, or its lock is held by a process that ended)"
    wait "$probe" 2>/dev/null || true
    return 1
}

if [ "${1:-}" = --once ]; then
    look_at_files && look || true
    exit 0
fi
trap 'exit 0' TERM INT
while :; do
    look_at_files && look || true
    sleep "$look_every_seconds" &
    wait $! || true
done
