# Shared by the scripts that build (run.sh, test.sh, bench.sh, fuzz.sh, soak.sh,
# measure-idle-start.sh): installs the Debian packages that are missing, and configures the
# benchmarks' build folder. Starting and stopping JACK servers is in jack.sh.
# shellcheck shell=bash

TREVALON_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-declarative-dev qml6-module-qtquick qml6-module-qtqml-workerscript qt6-svg-dev libqt6svg6
    # Qt's platform layer: a screen's own pixels, for the scale chosen at start (forms/screenfit.cpp)
    qt6-base-private-dev
    librtmidi-dev libjack-jackd2-dev jackd2 libbenchmark-dev
    # tests only: the JACK tests run on a private PipeWire too, through PipeWire's libjack
    pipewire pipewire-jack wireplumber
    clang-14 libclang-rt-14-dev
    fonts-dejavu-core fonts-dejavu-extra
    fonts-noto-mono fonts-dosis fonts-crosextra-carlito fonts-open-sans
    xvfb xauth
    # tests only: they drive the built programs' windows through X and its XTEST extension
    libx11-dev libxtst-dev
)

install_missing_packages() {
    local missing=()
    local pkg
    for pkg in "${TREVALON_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    # jackd2 asks about real-time priority; the answer does not matter for these programs.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections 2>/dev/null || true
    if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
        $sudo apt-get update
        $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

build_jobs() {
    nproc 2>/dev/null || echo 2
}

# timed PHASE COMMAND...: runs COMMAND, then prints how long it took ("time: PHASE  2 min 05 s"),
# and adds that line to the file TREVALON_PHASE_TIMES names, when it names one (test.sh lists
# them all at its end). Returns COMMAND's status.
timed() {
    local phase=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    phase_time "$phase" "$start"
    return "$status"
}

# phase_time PHASE START: prints the time since START (a value of $SECONDS) as timed does.
phase_time() {
    local took=$((SECONDS - $2)) line
    line=$(printf '%-16s %3d min %02d s' "$1" $((took / 60)) $((took % 60)))
    echo "time: $line"
    if [ -n "${TREVALON_PHASE_TIMES:-}" ]; then
        echo "$line" >>"$TREVALON_PHASE_TIMES"
    fi
}

# configure_bench_build BUILD [-D...]
# Configures the build folder BUILD with the benchmarks, plus the options given. A new folder is
# configured Release without the tests; an existing one keeps its other settings. A build needs no
# firmware images to start: one configured earlier with the placeholder images these scripts used
# to make (<build>/placeholder-firmware) is configured without them, so that no build carries
# images that only look like the controller's.
configure_bench_build() {
    local build placeholder=()
    build=$(realpath -m "$1")
    shift
    if [ "$(sed -n 's/^TREVALON_FIRMWARE_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)" \
        = "$build/placeholder-firmware" ]; then
        placeholder=(-DTREVALON_FIRMWARE_DIR=)
        rm -rf "$build/placeholder-firmware"
    fi
    if [ -f "$build/CMakeCache.txt" ]; then
        cmake -S . -B "$build" -DTREVALON_BUILD_BENCH=ON "$@" "${placeholder[@]}" >/dev/null
    else
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTREVALON_BUILD_TESTS=OFF -DTREVALON_BUILD_BENCH=ON \
            "$@" >/dev/null
    fi
}
