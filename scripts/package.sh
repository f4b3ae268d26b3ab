#!/usr/bin/env bash
# Builds the Debian package dist/kestrova_<version>_amd64.deb with debhelper (debian/): a Release
# build of the shipped targets only, with Debian's build flags, in build/package, compiled through
# ccache. Writes debian/changelog from CHANGELOG.md at the project's version first. Prints the
# package's path; dpkg-buildpackage's .buildinfo and .changes go beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh dpkg-dev debhelper >&2

# As scripts/test.sh sets them: clones in other folders share compiled objects. debhelper gives
# the build a HOME of its own, so the cache is named here: the caller's, which the test builds fill.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
CCACHE_DIR=$(ccache --get-config cache_dir)
export CCACHE_DIR

version=$(sed -n 's/^project (Kestrova VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
debian/changelog.sh "$version" "$maintainer" <CHANGELOG.md >debian/changelog

name=kestrova_${version}_amd64
mkdir -p dist
echo "=== package: dpkg-buildpackage" >&2
dpkg-buildpackage -b -us -uc -Jauto --buildinfo-file="dist/$name.buildinfo" --changes-file="dist/$name.changes" \
    --buildinfo-option=-udist --changes-option=-udist >&2
echo "dist/$name.deb"
