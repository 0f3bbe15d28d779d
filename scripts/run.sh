#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Trevalon Advanced Editor
# (or the Basic Editor: ./scripts/run.sh basic).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

program=trevalon-advanced-editor
path=app
case "${1:-advanced}" in
    advanced) ;;
    basic) program=trevalon-basic-editor; path=basic ;;
    *) echo "usage: $0 [advanced|basic]"; exit 2 ;;
esac

install_missing_packages
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVALON_BUILD_TESTS=OFF -DTREVALON_BUILD_BENCH=OFF
cmake --build build -j "$(build_jobs)" --target "$program"

binary="$PWD/build/$path/$program"
# The Basic Editor seeds its preset file from ./presets/trevalonezpz.json in its working
# directory: start it in its build folder, where the build writes that file.
if [ "$program" = trevalon-basic-editor ]; then
    cd "build/$path"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: running $program under Xvfb (a virtual display; nothing is shown on screen)."
    exec xvfb-run -a "$binary"
fi
exec "$binary"
