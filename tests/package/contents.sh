#!/usr/bin/env bash
# The Debian package holds exactly the listed files, owned by root, and its control file names
# the version, the maintainer, the license's place and dependencies.
#   contents.sh PACKAGE.deb SOURCE_DIR
set -uo pipefail
package=$1 source=$2
source "$source/tests/release/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

{
    expected_files "$source" usr/ | sed 's#^\(usr/share/man/man1/.*\.1\)$#\1.gz#'
    listed_files "$source/tests/package/package-files.txt"
} | LC_ALL=C sort >"$scratch/expected"
dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sed 's#^\./##' | LC_ALL=C sort >"$scratch/packaged"
check_same_files "the package" "$scratch/expected" "$scratch/packaged"

owners=$(dpkg-deb -c "$package" | awk '$2 != "root/root" { print $2, $6 }')
[ -z "$owners" ] || fail "files not owned by root:"$'\n'"$owners"

field() { dpkg-deb --field "$package" "$1"; }
version=$(sed -n 's/^project (Kestrova VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project's is $version"
[[ $(field Maintainer) == "Halvren <"*">" ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Depends) == *libc6* && $(field Depends) == *libx11-6* ]] || fail "Depends: $(field Depends)"
# Read whole before it is searched: grep -q would stop reading at its match, and tar, still
# writing a long file, would end by SIGPIPE and fail the pipeline.
copyright=$(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/doc/kestrova/copyright)
grep -q '^License: GPL-3+$' <<<"$copyright" || fail "the copyright file does not say GPL-3+"

finish
