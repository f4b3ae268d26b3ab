#!/usr/bin/env bash
# lintian finds no error in the package, and every warning it gives is explained in the README's
# packaging notes.
#   lintian.sh PACKAGE.deb SOURCE_DIR
set -uo pipefail
package=$1 source=$2
source "$source/tests/release/checks.sh"

[ -f "$package" ] || { fail "no package at '$package'"; finish; }
report=$(lintian --allow-root "$package" 2>&1)
status=$?
echo "$report"
# 2 means it found errors, listed below; anything else but 0 means it could not check the package.
case $status in 0 | 2) ;; *) fail "lintian could not check $package (exit $status)" ;; esac

errors=$(grep '^E: ' <<<"$report")
[ -z "$errors" ] || fail "lintian reports errors"

notes=$(sed -n '/^### Packaging notes/,/^#/p' "$source/README.md")
for tag in $(grep '^W: ' <<<"$report" | awk '{ print $3 }' | sort -u); do
    grep -qF -- "\`$tag\`" <<<"$notes" || fail "lintian warns $tag, which the README's packaging notes do not explain"
done

finish
