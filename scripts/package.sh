#!/usr/bin/env bash
# Builds the Debian package dist/kestrova_<version>_amd64.deb: a Release build of the shipped
# targets only (in build/package, sharing ccache with the test builds), installed under /usr,
# stripped, with compressed manual pages, Debian's copyright and changelog files, and the
# dependencies that dpkg-shlibdeps reads from the binaries. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh dpkg-dev >&2

export CCACHE_BASEDIR="$PWD" # lets clones in other folders share compiled objects
build=build/package
stage=$PWD/$build/root
maintainer="Halvren <kestrova@halvren.com>"

echo "=== package: configure and build ($build)" >&2
# Debian's hardening at link time (read-only relocations, bound at load); the compiled objects stay
# those of the test build, so ccache serves them.
hardening="-Wl,-z,relro -Wl,-z,now"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_BENCH=OFF \
    -DCMAKE_EXE_LINKER_FLAGS="$hardening" -DCMAKE_MODULE_LINKER_FLAGS="$hardening" -DCMAKE_SHARED_LINKER_FLAGS="$hardening" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target Kestrova_VST3 Kestrova_LV2 Kestrova_CLAP kestrova-render kestrova-app >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

# What Debian's helpers (dh_strip, dh_compress, dh_installdocs) would do.
find "$stage/usr/bin" "$stage/usr/lib" -type f \( -name '*.so' -o -name '*.clap' -o -perm -u+x \) \
    -exec strip --strip-unneeded --remove-section=.comment --remove-section=.note {} +
gzip -9n "$stage"/usr/share/man/man1/*.1
docs=$stage/usr/share/doc/kestrova
mkdir -p "$docs"
cp packaging/debian/copyright "$docs/"
packaging/debian/changelog.sh "$version" "$maintainer" <CHANGELOG.md | gzip -9n >"$docs/changelog.gz"
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/usr/bin/*

# dpkg-shlibdeps reads the package's name from a debian/control of its own.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: kestrova\n\nPackage: kestrova\nArchitecture: amd64\n' >"$shlibs/debian/control"
mapfile -t binaries < <(find "$stage/usr" -type f \( -name '*.so' -o -name '*.clap' -o -path '*/bin/*' \))
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
# JUCE opens the X11 libraries its windows need with dlopen, where dpkg-shlibdeps cannot see them
# (JACK too, which the control file recommends: without it the app plays through ALSA).
depends+=", libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1"

mkdir "$stage/DEBIAN"
sed -e "s/@VERSION@/$version/" -e "s/@MAINTAINER@/$maintainer/" -e "s/@DEPENDS@/$depends/" \
    -e "s/@INSTALLED_SIZE@/$(du -sk "$stage/usr" | cut -f1)/" packaging/debian/control.in >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"

mkdir -p dist
package=dist/kestrova_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >&2
echo "$package"
