# Shared by the scripts that build (run.sh, test.sh, bench.sh, fuzz.sh, soak.sh,
# measure-idle-start.sh): installs the Debian packages that are missing, and finds or makes the
# firmware folder a build is configured with. Starting and stopping JACK servers is in jack.sh.
# shellcheck shell=bash

TREVALON_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-declarative-dev qml6-module-qtquick qml6-module-qtqml-workerscript qt6-svg-dev libqt6svg6
    librtmidi-dev libjack-jackd2-dev jackd2 libbenchmark-dev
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

# The firmware folder a build is configured with (TREVALON_FIRMWARE_DIR), or, for a build
# configured without one, <build>/placeholder-firmware made with images of the real ones' names
# and about their size: without images each editor stops at start on its "file not found" dialog.
firmware_folder() {
    local build=$1 firmware image file
    firmware=$(sed -n 's/^TREVALON_FIRMWARE_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
    if [ -z "$firmware" ]; then
        firmware=$build/placeholder-firmware
        mkdir -p "$firmware"
        # name and size of each image the editors load at start
        for image in Trevalon-99-bootloader-trojan-horse.syx:80580 Trevalon_Firmware_v2.0.4.syx:102467 \
                     Trevalon_Firmware_v2.0.3.syx:102211; do
            file=$firmware/${image%%:*}
            [ -f "$file" ] && continue
            { printf '\xf0'; head -c $((${image##*:} - 2)) /dev/zero; printf '\xf7'; } >"$file"
        done
    fi
    echo "$firmware"
}

# configure_bench_build BUILD [-D...]
# Configures the build folder BUILD with the benchmarks and its firmware folder (firmware_folder),
# plus the options given. A new folder is configured Release without the tests; an existing one
# keeps its other settings.
configure_bench_build() {
    local build firmware
    build=$(realpath -m "$1")
    shift
    firmware=$(firmware_folder "$build")
    if [ -f "$build/CMakeCache.txt" ]; then
        cmake -S . -B "$build" -DTREVALON_BUILD_BENCH=ON "$@" -DTREVALON_FIRMWARE_DIR="$firmware" >/dev/null
    else
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTREVALON_BUILD_TESTS=OFF -DTREVALON_BUILD_BENCH=ON \
            "$@" -DTREVALON_FIRMWARE_DIR="$firmware" >/dev/null
    fi
}
