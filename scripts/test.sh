#!/usr/bin/env bash
# Builds Kestrova and runs the whole test suite: the normal build, then the whole suite again
# under AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer. Window tests
# run under Xvfb when no display is available.
#
# The package suite builds the Debian package (scripts/package.sh) and tests it: its contents,
# lintian, and an install with apt-get into a clean Debian root (tests/package/).
# The load suite runs the tests that play through an audio server (JACK, jalv) again in the
# normal build, beside a load on every core and a disk writer (stress-ng).
# Then come 60-second runs of the state and session fuzzers (scripts/fuzz.sh), and last the windows suite:
# it builds for Windows (scripts/build-windows.sh), tests that under Wine (comparing the renderer
# with the normal build's), then makes the Windows zip and installer and tests them (the installer
# in a fresh Wine prefix of its own).
#
#   KESTROVA_SUITES="normal load package asan tsan fuzz windows"  which suites to run (default: these seven)
#   KESTROVA_FUZZ_SECONDS=60                  how long each fuzzer runs
#   extra arguments                           passed to ctest (for example -R Generator)
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh || exit 1

suites=${KESTROVA_SUITES:-normal load package asan tsan fuzz windows}
# Clones in other folders share compiled objects, those with debug information too.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
supp="$PWD/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1"
# use_tls=0: this LeakSanitizer records the plug-in module's dynamic TLS block (JUCE's thread_local
# in its VST3 wrapper, touched by every parameter change) at a bogus address, and its tracer then
# crashes at exit. Without TLS as roots, a pointer held only there is reported, never hidden.
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"

source scripts/xvfb.sh

run_suite() {
    local name=$1 build=$2 type=$3 sanitize=$4 bench=ON
    shift 4
    [ -n "$sanitize" ] && bench=OFF # timing sanitized code tells nothing
    echo "=== $name: configure and build ($build)"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" -DKESTROVA_SANITIZE="$sanitize" \
        -DKESTROVA_BUILD_BENCH="$bench" >/dev/null \
        && cmake --build "$build" --parallel "$(nproc)" \
        && echo "=== $name: tests" \
        && ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
}

# Wine runs in a prefix of the build's own, on this script's X display (without one, a JUCE
# window crashes under Wine). Wine's helper processes would inherit ctest's pipes and hold each
# test until its timeout, so the Wine server and its services start before ctest.
run_windows_suite() (
    local build=build/windows linux=build/tests
    # The Windows renderer is compared with the Linux build's: the normal suite's, already built
    # when that suite ran first.
    cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release >/dev/null \
        && cmake --build "$linux" --parallel "$(nproc)" --target kestrova-render Kestrova_VST3 \
        && scripts/build-windows.sh --tests "$build" -DKESTROVA_LINUX_BUILD="$PWD/$linux" || exit 1
    export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        # Without .NET and the HTML engine, which Wine would otherwise offer to download.
        WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 && wineserver -w || exit 1
    fi
    wineserver -p
    wine cmd /c exit
    echo "=== windows: tests"
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
    status=$?
    echo "=== windows: the zip and the installer"
    local downloads
    if downloads=$(scripts/package-windows.sh "$build"); then
        tests/package/windows-zip.sh "$(sed -n 1p <<<"$downloads")" "$PWD" || status=1
        tests/package/windows-installer.sh "$(sed -n 2p <<<"$downloads")" "$PWD" "$build" || status=1
    else
        status=1
    fi
    wineserver -k
    exit $status
)

load_suite() (
    local build=build/tests scratch
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null \
        && cmake --build "$build" --parallel "$(nproc)" --target kestrova_app_tests kestrova_jalv_tests || exit 1
    scratch=$(mktemp -d "$PWD/$build/load.XXXXXX")
    stress-ng --cpu "$(nproc)" --hdd 1 --temp-path "$scratch" >/dev/null 2>&1 &
    local stress=$!
    trap 'kill $stress 2>/dev/null; wait $stress; rm -rf "$scratch"' EXIT
    echo "=== load: the tests that play through an audio server, beside stress-ng --cpu $(nproc) --hdd 1"
    ctest --test-dir "$build" --output-on-failure -L audio-server "$@"
)

package_suite() {
    echo "=== package: build"
    local package
    package=$(scripts/package.sh) || return 1
    echo "=== package: tests ($package)"
    tests/package/test.sh "$package"
}

failed=()
for suite in $suites; do
    case $suite in
        normal) run_suite normal build/tests Release "" "$@" || failed+=(normal) ;;
        load) load_suite "$@" || failed+=(load) ;;
        package) package_suite || failed+=(package) ;;
        asan) run_suite asan build/asan RelWithDebInfo "address,undefined" "$@" || failed+=(asan) ;;
        tsan) run_suite tsan build/tsan RelWithDebInfo "thread" "$@" || failed+=(tsan) ;;
        fuzz) scripts/fuzz.sh "${KESTROVA_FUZZ_SECONDS:-60}" || failed+=(fuzz) ;;
        windows) run_windows_suite "$@" || failed+=(windows) ;;
        *) echo "unknown suite: $suite"; failed+=("$suite") ;;
    esac
done

echo
if [ ${#failed[@]} -eq 0 ]; then
    echo "All suites passed: $suites"
else
    echo "Suites failed: ${failed[*]}"
    exit 1
fi
