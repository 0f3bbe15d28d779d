#!/usr/bin/env bash
# A private PipeWire (the JACK of most Linux desktops) for the tests: pipewire and wireplumber
# without D-Bus, on PipeWire's own dummy driver (no sound card), with a folder of their own for
# their configuration and logs and a short one for their sockets, reached by JACK programs through
# PipeWire's libjack as `pw-jack` reaches it. Sourced by the tests' fixture; run as a command, it
# does one of:
#   pipewire.sh configure DIR [QUANTUM]   writes DIR's configuration (see pw_configure)
#   pipewire.sh runtime RUN               makes the runtime folder RUN (see pw_runtime)
#   pipewire.sh jack-dir                  prints the folder of PipeWire's libjack
# Nothing here installs anything (scripts/common.sh does).
# shellcheck shell=bash

pw_scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/jack.sh
source "$pw_scripts_dir/jack.sh"

# The folder of PipeWire's libjack, which `pw-jack` puts first on LD_LIBRARY_PATH.
pw_jack_dir() {
    local arch
    arch=$(gcc -dumpmachine 2>/dev/null || dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
    echo "/usr/lib/$arch/pipewire-0.3/jack"
}

# pw_configure DIR [QUANTUM]
# DIR/config holds wireplumber's configuration: D-Bus off, and no monitor of ALSA, video, cameras
# or Bluetooth, nor the Flatpak portal (each would look for D-Bus or devices). A QUANTUM fixes
# pipewire's period in frames (its own default is 1,024 at 48 kHz).
pw_configure() {
    local dir=$1 quantum=${2:-} conf
    mkdir -p "$dir/config/wireplumber/main.lua.d" "$dir/config/wireplumber/bluetooth.lua.d" \
        "$dir/config/pipewire/pipewire.conf.d" || return 1
    conf=/usr/share/wireplumber/wireplumber.conf
    if ! grep -q '^ *#support.dbus *= *true' "$conf" 2>/dev/null; then
        echo "pipewire.sh: $conf is missing, or its D-Bus line is not where this script expects it" >&2
        return 1
    fi
    sed 's/^\( *\)#support.dbus *= *true/\1support.dbus = false/' "$conf" >"$dir/config/wireplumber/wireplumber.conf"
    # Before 90-enable-all.lua, which enables what is switched on by then.
    cat >"$dir/config/wireplumber/main.lua.d/60-trevalon-test.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
EOF
    echo 'bluez_monitor.enabled = false' >"$dir/config/wireplumber/bluetooth.lua.d/60-trevalon-test.lua"
    if [ -n "$quantum" ]; then
        echo "context.properties = { default.clock.quantum = $quantum default.clock.min-quantum = $quantum }" \
            >"$dir/config/pipewire/pipewire.conf.d/60-trevalon-test.conf"
    else
        rm -f "$dir/config/pipewire/pipewire.conf.d/60-trevalon-test.conf"
    fi
}

# The longest name of a socket pipewire makes in its runtime folder.
pw_longest_socket=pipewire-0-manager

# pw_runtime RUN
# Makes RUN, the runtime folder where pipewire makes its sockets, as a folder of this user's alone
# (mode 700), or takes the one an earlier run left there. A socket's path holds at most 107 bytes,
# so RUN must be short: a checkout may lie deep in a user's tree, so RUN lies under /tmp rather
# than in the build folder. Under /tmp anybody may make a name first: a RUN that is a link or
# another user's is refused, and said so.
pw_runtime() {
    local run=$1
    if [ $((${#run} + ${#pw_longest_socket} + 1)) -gt 107 ]; then
        echo "pipewire.sh: the runtime folder $run is too long for a socket's path" >&2
        return 1
    fi
    if [ ! -e "$run" ] && [ ! -L "$run" ]; then
        mkdir -m 700 -- "$run" 2>/dev/null && return 0
        if [ ! -e "$run" ] && [ ! -L "$run" ]; then
            echo "pipewire.sh: could not make the runtime folder $run" >&2
            return 1
        fi
    fi
    if [ -L "$run" ] || [ ! -d "$run" ] || [ "$(stat -c %u -- "$run")" != "$(id -u)" ]; then
        echo "pipewire.sh: $run is not a folder of this user's; remove it" >&2
        return 1
    fi
    chmod 700 -- "$run"
}

# pw_remove_runtime RUN: removes the runtime folder RUN that pw_runtime made, once nothing runs in
# it. Never fails, so a cleanup carries on.
pw_remove_runtime() {
    local run=$1
    if [ -d "$run" ] && [ ! -L "$run" ] && [ "$(stat -c %u -- "$run")" = "$(id -u)" ]; then
        rm -rf -- "$run" || true
    fi
}

# pw_env DIR RUN: points this shell's JACK programs at the private PipeWire of DIR, whose runtime
# folder is RUN.
pw_env() {
    local dir=$1 run=$2 jack
    jack=$(pw_jack_dir)
    export XDG_RUNTIME_DIR="$run" PIPEWIRE_RUNTIME_DIR="$run" XDG_CONFIG_HOME="$dir/config"
    export LD_LIBRARY_PATH="$jack${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    unset DBUS_SESSION_BUS_ADDRESS PIPEWIRE_REMOTE
}

# Whether process $1 is a pipewire or wireplumber ($2) whose runtime folder is $3: a process id read
# from a file may by now belong to another process, which must not be signalled.
is_pw_process() {
    local pid=$1 name=$2 run=$3
    [[ "$pid" =~ ^[1-9][0-9]*$ ]] || return 1
    process_alive "$pid" || return 1
    [ "$(basename -- "$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n 1)")" = "$name" ] || return 1
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "PIPEWIRE_RUNTIME_DIR=$run"
}

# pw_answers: whether the PipeWire of this shell's environment answers jack_lsp, within
# $jack_lsp_seconds (see jack_answers).
pw_answers() {
    timeout -k 1 "$jack_lsp_seconds" jack_lsp </dev/null >/dev/null 2>&1
}

# pw_start DIR RUN LOG
# Starts pipewire (in a session of its own, its sockets in the runtime folder RUN that pw_runtime
# made, output to LOG), waits up to $jack_start_seconds for it to answer jack_lsp through
# PipeWire's libjack, then starts wireplumber (output to LOG.wireplumber). Sets pw_pid and wp_pid
# and writes them to DIR/pipewire.pid and DIR/wireplumber.pid at once. Returns 0 when it answers,
# 1 when pipewire ended, 2 when it did not answer in time; pw_error says what happened.
pw_start() {
    local dir=$1 run=$2 log=$3 deadline
    pw_error=""
    wp_pid=""
    if [ ! -e "$(pw_jack_dir)/libjack.so.0" ]; then
        pw_error="PipeWire's libjack is not installed (Debian package pipewire-jack)"
        return 1
    fi
    command -v pipewire >/dev/null && command -v wireplumber >/dev/null || {
        pw_error="pipewire or wireplumber is not installed (Debian packages pipewire, wireplumber)"
        return 1
    }
    pw_env "$dir" "$run"
    setsid pipewire </dev/null >"$log" 2>&1 &
    pw_pid=$!
    echo "$pw_pid" >"$dir/pipewire.pid"
    deadline=$(($(now_ms) + jack_start_seconds * 1000))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        if pw_answers; then
            setsid wireplumber </dev/null >"$log.wireplumber" 2>&1 &
            wp_pid=$!
            echo "$wp_pid" >"$dir/wireplumber.pid"
            return 0
        fi
        if ! process_alive "$pw_pid"; then
            pw_error="pipewire ended at start"
            return 1
        fi
        sleep 0.1
    done
    pw_error="pipewire (pid $pw_pid) did not answer jack_lsp within $jack_start_seconds s"
    return 2
}

# pw_stop DIR RUN: stops the wireplumber and pipewire whose process ids DIR's files hold and whose
# runtime folder is RUN (SIGTERM, SIGKILL after 5 s, said when it happens). Returns 1 when one of
# them did not end even then (its runtime folder must stay), else 0, so a cleanup carries on.
pw_stop() {
    local dir=$1 run=$2 name pid stopped left=0
    for name in wireplumber pipewire; do
        [ -f "$dir/$name.pid" ] || continue
        pid=$(cat "$dir/$name.pid")
        rm -f "$dir/$name.pid"
        is_pw_process "$pid" "$name" "$run" || continue
        stopped=0
        stop_process "$pid" 50 || stopped=$?
        if [ "$stopped" -ne 0 ]; then
            echo "$name (pid $pid) $(stop_outcome "$stopped")." >&2
        fi
        [ "$stopped" -ne 2 ] || left=1
    done
    return "$left"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    case "${1:-}" in
    configure)
        pw_configure "$2" "${3:-}"
        ;;
    runtime)
        pw_runtime "$2"
        ;;
    jack-dir)
        pw_jack_dir
        ;;
    *)
        echo "usage: $0 configure DIR [QUANTUM] | runtime RUN | jack-dir" >&2
        exit 2
        ;;
    esac
fi
