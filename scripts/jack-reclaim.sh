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
set -u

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

reclaim() {
    local name=$1 pid
    JACK_DEFAULT_SERVER="$name" JACK_NO_START_SERVER=1 setsid jackd -n "$name" -r -S -d dummy -r 48000 -p 128 \
        </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 50); do
        JACK_DEFAULT_SERVER="$name" JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1 && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "jack-reclaim: gave back the slot of the JACK server '$name', which had ended uncleanly"
}

for ((i = 0; i < entries; i++)); do
    offset=$((first_entry + i * entry_size))
    pid=$(od -An -t d4 -j "$offset" -N 4 "$registry" | tr -d ' ')
    [ "${pid:-0}" -gt 0 ] 2>/dev/null || continue
    [ -d "/proc/$pid" ] && continue
    # Stored as "jack-<uid>:<server name>:".
    stored=$(tail -c +$((offset + 5)) "$registry" | head -c 257 | tr '\0' '\n' | head -n 1)
    [[ "$stored" == "$prefix"*: ]] || continue
    name=${stored#"$prefix"}
    name=${name%:}
    is_wanted "$name" && reclaim "$name"
done
exit 0
