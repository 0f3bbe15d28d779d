#!/usr/bin/env bash
# Gives back the JACK server slots that this project's servers left behind.
#   jack-reclaim.sh              every slot of a "trevalon-..." server of this user that is gone
#   jack-reclaim.sh <name>...    only the slots of these servers, if they are gone
#
# A machine registers at most 8 JACK servers at once. A server that does not end cleanly (killed,
# or left hanging because its clients vanished first) keeps its slot, and only a server of the
# same name starting again frees it; once 8 are held, every start fails with "Too many servers
# already active". So for each slot whose server process is gone, a server of that name is
# started and stopped cleanly. Slots of running servers and of other programs are never touched.
# A slot that cannot be given back is warned about, and the script then exits with 1.
set -u
# shellcheck source=scripts/jack.sh
source "$(dirname "$0")/jack.sh"

registry=/dev/shm/jack-shm-registry
[ -r "$registry" ] || exit 0
command -v jackd >/dev/null || exit 0

# The registry's header (JACK 2): magic, protocol and lock, then the segment's size and the
# header's length, then 8 entries of a process id and a 257-byte name, 264 bytes each.
entries=8 entry_size=264 first_entry=24
read -r size header_length < <(od -An -t u4 -j 12 -N 8 "$registry")
if [ "${size:-}" != "$(stat -c %s "$registry")" ] || [ "${header_length:-}" != $((first_entry + entries * entry_size)) ]; then
    echo "jack-reclaim: $registry has a layout this script does not know; nothing reclaimed" >&2
    exit 0
fi

wanted=("$@")
prefix="jack-$(id -u):"

is_wanted() {
    local name=$1 w
    if [ ${#wanted[@]} -eq 0 ]; then
        [[ "$name" == trevalon-* ]]
        return
    fi
    for w in "${wanted[@]}"; do
        [ "$w" = "$name" ] && return 0
    done
    return 1
}

# Prints "<pid> <name>" for each server of this user that holds a slot. Stored as
# "jack-<uid>:<server name>:".
registered_servers() {
    local i offset pid stored name
    for ((i = 0; i < entries; i++)); do
        offset=$((first_entry + i * entry_size))
        pid=$(od -An -t d4 -j "$offset" -N 4 "$registry" | tr -d ' ')
        [ "${pid:-0}" -gt 0 ] 2>/dev/null || continue
        stored=$(tail -c +$((offset + 5)) "$registry" | head -c 257 | tr '\0' '\n' | head -n 1)
        [[ "$stored" == "$prefix"*: ]] || continue
        name=${stored#"$prefix"}
        name=${name%:}
        echo "$pid $name"
    done
}

# Whether a server of the name $1 that is gone still holds a slot.
slot_left() {
    local pid name
    while read -r pid name; do
        [ "$name" = "$1" ] && ! process_alive "$pid" && return 0
    done < <(registered_servers)
    return 1
}

# reclaim PID NAME: gives back the slot that the server NAME of the ended process PID holds.
reclaim() {
    local pid=$1 name=$2 log why="" i stopped
    # jackd takes a process that ended but was not yet reaped (its parent gone, the first process
    # of the machine reaping late) for a running server, and refuses the name.
    for ((i = 0; i < 50; i++)); do
        [ -e "/proc/$pid" ] || break
        sleep 0.1
    done
    if [ -e "/proc/$pid" ]; then
        echo "jack-reclaim: could not give back the slot of the JACK server '$name', which had ended uncleanly" \
            "(its process $pid ended but was not reaped within 5 s; run jack-reclaim.sh again later)" >&2
        return 1
    fi
    log=$(mktemp)
    jack_start "$name" "$log" || why=$jack_error
    stopped=0
    stop_process "$jack_pid" 50 || stopped=$?
    if [ "$stopped" -ne 0 ]; then
        why=${why:+$why, then }"jackd (pid $jack_pid) $(stop_outcome "$stopped")"
    fi
    if slot_left "$name"; then
        echo "jack-reclaim: could not give back the slot of the JACK server '$name', which had ended uncleanly" \
            "(${why:-it is still registered}); jackd's output:" >&2
        sed 's/^/    /' "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
    echo "jack-reclaim: gave back the slot of the JACK server '$name', which had ended uncleanly"
}

status=0
mapfile -t servers < <(registered_servers)
for server in "${servers[@]}"; do
    pid=${server%% *}
    name=${server#* }
    process_alive "$pid" && continue
    is_wanted "$name" || continue
    reclaim "$pid" "$name" || status=1
done
exit "$status"
