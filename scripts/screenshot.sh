#!/usr/bin/env bash
# Regenerates docs/kestrova-window.png: opens the built plug-in's window through JUCE's VST3
# hosting on an X display (a private Xvfb when none is set) and saves the window's pixels as
# the X server holds them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/tests
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" --target kestrova_host_tests

if [ -z "${DISPLAY:-}" ]; then
    display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    export DISPLAY="$display"
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
fi

picture="$PWD/docs/kestrova-window.png"
mkdir -p docs
rm -f "$picture"
KESTROVA_SCREENSHOT="$picture" "$build/kestrova_host_tests" --gtest_filter='HostWindow.ShowsTheEditorOnScreen'
test -s "$picture"
echo "Wrote docs/kestrova-window.png"
