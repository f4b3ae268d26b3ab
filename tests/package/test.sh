#!/usr/bin/env bash
# The Debian package's tests: its contents, lintian, and installing it into a clean root.
#   test.sh PACKAGE.deb
set -uo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
package=$1

"$source/scripts/install-deps.sh" lintian debootstrap || exit 1

failed=()
for test in contents lintian install; do
    echo "--- package test: $test"
    "$source/tests/package/$test.sh" "$package" "$source" || failed+=("$test")
done

[ ${#failed[@]} -eq 0 ] || { echo "package tests failed: ${failed[*]}"; exit 1; }
