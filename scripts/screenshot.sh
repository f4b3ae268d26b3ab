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

source scripts/xvfb.sh

picture="$PWD/docs/kestrova-window.png"
mkdir -p docs
rm -f "$picture"
KESTROVA_SCREENSHOT="$picture" "$build/kestrova_host_tests" --gtest_filter='HostWindow.ShowsTheEditorOnScreen'
test -s "$picture"
echo "Wrote docs/kestrova-window.png"
