#!/usr/bin/env bash
# Both programs and the changelog's latest release state the project's version.
#   versions.sh VERSION DATE KESTROVA_RENDER KESTROVA_APP SOURCE_DIR
set -uo pipefail
version=$1 date=$2 render=$3 app=$4 source=$5
failures=0

expect() {
    local what=$1 got=$2 want=$3
    if [ "$got" != "$want" ]; then
        echo "$what: got '$got', expected '$want'"
        failures=$((failures + 1))
    fi
}

expect "kestrova-render --version" "$("$render" --version)" "kestrova-render (Kestrova) $version"
expect "kestrova-app --version" "$(env -u DISPLAY "$app" --version)" "Kestrova $version"
expect "latest release in CHANGELOG.md" "$(grep -m1 '^## \[[0-9]' "$source/CHANGELOG.md")" "## [$version] - $date"

exit $((failures > 0))
