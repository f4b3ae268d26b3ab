#!/usr/bin/env bash
# Builds Kestrova and runs the whole test suite. Window tests run under Xvfb when no
# display is available.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/tests
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)"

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

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"

# The state fuzzer for a bounded time, in a clang build of its own; a failure fails this script.
scripts/fuzz.sh "${KESTROVA_FUZZ_SECONDS:-60}"
