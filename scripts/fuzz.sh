#!/usr/bin/env bash
# Builds the state fuzzer (clang, libFuzzer and AddressSanitizer) in build/fuzz and runs it for
# the given number of seconds (default 60; 0 skips it), seeded with the saved-state fixtures.
# Fails when it finds an input that crashes the processor or breaks one of its checks; that
# input is kept in build/fuzz/artifacts/. Inputs that reach new code collect in build/fuzz/corpus
# and seed the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build=build/fuzz

if [ "$seconds" -le 0 ]; then
    echo "State fuzzer skipped"
    exit 0
fi

echo "Building the state fuzzer in $build"
mkdir -p "$build"
if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_FUZZER=ON \
        && cmake --build "$build" --parallel "$(nproc)" --target kestrova_state_fuzzer; } >"$build/build.log" 2>&1; then
    tail -n 60 "$build/build.log"
    echo "The state fuzzer did not build (log: $build/build.log)"
    exit 1
fi

corpus="$build/corpus"
artifacts="$build/artifacts/"
log="$build/fuzz.log"
mkdir -p "$corpus" "$artifacts"

echo "Fuzzing the state restore for $seconds s (log: $log)"
status=0
"$build/kestrova_state_fuzzer" "$corpus" tests/fixtures \
    -dict=fuzz/state.dict -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="$artifacts" -print_final_stats=1 >"$log" 2>&1 || status=$?

if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "The state fuzzer failed (exit $status); the input that failed is in $artifacts"
    exit 1
fi

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "State fuzzer: ${runs:-?} inputs in $seconds s, no failure"
