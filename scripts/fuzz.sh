#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer and AddressSanitizer) in build/fuzz and runs each for the
# given number of seconds (default 60; 0 skips them): the state fuzzer, seeded with the
# saved-state fixtures, and the session fuzzer, seeded with the built-in sessions.
# Fails when one finds an input that crashes or breaks one of its checks; that input is kept in
# build/fuzz/artifacts/NAME/. Inputs that reach new code collect in build/fuzz/corpus/NAME and
# seed the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build=build/fuzz

if [ "$seconds" -le 0 ]; then
    echo "Fuzzers skipped"
    exit 0
fi

echo "Building the fuzzers in $build"
mkdir -p "$build"
if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_FUZZER=ON \
        && cmake --build "$build" --parallel "$(nproc)" --target kestrova_state_fuzzer kestrova_session_fuzzer; } >"$build/build.log" 2>&1; then
    tail -n 60 "$build/build.log"
    echo "The fuzzers did not build (log: $build/build.log)"
    exit 1
fi

# run_fuzzer NAME WHAT SEEDS DICTIONARY
run_fuzzer() {
    local name=$1 what=$2 seeds=$3 dict=$4
    local corpus="$build/corpus/$name" artifacts="$build/artifacts/$name/" log="$build/$name.log" status=0
    mkdir -p "$corpus" "$artifacts"

    echo "Fuzzing $what for $seconds s (log: $log)"
    "$build/kestrova_${name}_fuzzer" "$corpus" "$seeds" \
        -dict="$dict" -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="$artifacts" -print_final_stats=1 >"$log" 2>&1 || status=$?

    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "The $name fuzzer failed (exit $status); the input that failed is in $artifacts"
        return 1
    fi

    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "The $name fuzzer: ${runs:-?} inputs in $seconds s, no failure"
}

run_fuzzer state "the state restore" tests/fixtures fuzz/state.dict
run_fuzzer session "the session writer" sessions fuzz/session.dict
