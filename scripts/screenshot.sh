#!/usr/bin/env bash
# Regenerates docs/kestrova-window.png: opens the built plug-in's window through JUCE's VST3
# hosting on an X display (a private Xvfb when none is set) and saves the window's pixels as
# the X server holds them. Then docs/kestrova-app.png: the stand-alone app's window playing a
# session, on a JACK server of its own (dummy driver). Then docs/kestrova-editor.png: the
# session editor with the points its test drew.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/tests
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" --target kestrova_host_tests kestrova_app_tests

source scripts/xvfb.sh

picture="$PWD/docs/kestrova-window.png"
mkdir -p docs
rm -f "$picture"
KESTROVA_SCREENSHOT="$picture" "$build/kestrova_host_tests" --gtest_filter='HostWindow.ShowsTheEditorOnScreen'
test -s "$picture"
echo "Wrote docs/kestrova-window.png"

app_picture="$PWD/docs/kestrova-app.png"
rm -f "$app_picture"
KESTROVA_SCREENSHOT="$app_picture" "$build/kestrova_app_tests" --gtest_filter='AppWindow.*'
test -s "$app_picture"
echo "Wrote docs/kestrova-app.png"

editor_picture="$PWD/docs/kestrova-editor.png"
rm -f "$editor_picture"
KESTROVA_SCREENSHOT="$editor_picture" "$build/kestrova_app_tests" --gtest_filter='AppEditor.*'
test -s "$editor_picture"
echo "Wrote docs/kestrova-editor.png"
