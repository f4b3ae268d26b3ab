#!/usr/bin/env bash
# Cross-builds Kestrova for 64-bit Windows on Debian 12 with mingw-w64: installs the toolchain
# and Wine, builds the codecs JUCE needs as static Windows libraries from Debian's source
# packages (kept between runs, keyed by their Debian versions), and builds the VST3 module, the
# CLAP plug-in, the renderer and the app with the same CMake project as the Linux build.
#
#   scripts/build-windows.sh [--tests] [build folder [cmake options]]   (default build/windows)
#
# The Windows artefacts, the module (a folder, Kestrova.vst3), the CLAP plug-in (a file,
# Kestrova.clap) and the programs (kestrova-render.exe, kestrova-app.exe): <build>/artefacts.sh
# says where, with the version.
# --tests also builds the test binaries that scripts/test.sh runs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
if [ "${1:-}" = --tests ]; then
    tests=ON
    shift
fi
build=${1:-build/windows}
shift || true
toolchain="$PWD/cmake/MingwToolchain.cmake"
codec_packages=(libjpeg-turbo libpng1.6 libogg libvorbis flac lame opus libopusenc)
codec_recipe=2 # raise when build_codec changes, so that cached codecs are built again

install_toolchain() {
    scripts/install-deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev \
        dpkg-dev wine64 wine icoutils googletest ninja-build flac xdotool
}

# apt-get source needs Debian's source index: the binary list's entries again as deb-src, from
# Debian 12's list (debian.sources) or, on machines set up the older way, from sources.list.
enable_debian_sources() {
    apt-cache showsrc libogg 2>/dev/null | grep -q '^Package:' && return
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | "${sudo[@]}" tee /etc/apt/sources.list.d/kestrova-deb-src.sources >/dev/null
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo[@]}" tee /etc/apt/sources.list.d/kestrova-deb-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get update -qq
}

debian_version() {
    apt-get source --print-uris -qq "$1" | awk -v prefix="$1_" '$2 ~ /\.dsc$/ { sub (prefix, "", $2); sub (/\.dsc$/, "", $2); print $2 }'
}

# The libraries without a CMake build: their configure scripts, for the Windows host.
configure_codec() {
    local source=$1
    shift
    (cd "$source" && PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" \
        --disable-shared --enable-static "$@" >/dev/null && nice make -j"$(nproc)" install >/dev/null 2>&1)
}

cmake_codec() {
    local source=$1
    shift
    cmake -S "$source" -B "$source/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DKESTROVA_WINDOWS_LIBRARIES="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Wno-dev "$@" >/dev/null 2>&1
    nice cmake --build "$source/build" --target install >/dev/null
}

build_codec() {
    local package=$1 work=$2 ogg=(-DOGG_INCLUDE_DIR="$prefix/include" -DOGG_LIBRARY="$prefix/lib/libogg.a")
    local source="$work/$package"
    (cd "$work" && apt-get source -qq --download-only "$package" >/dev/null 2>&1 || true)
    # Once the Debian tarball was missing on the mirror while the original one downloaded:
    # then the original source is built.
    if ! dpkg-source -x "$work/${package}"_*.dsc "$source" >/dev/null 2>&1; then
        mkdir -p "$source"
        tar -xf "$(ls "$work/${package}"_*.orig.tar.* | head -1)" -C "$source" --strip-components=1
    fi
    echo "  $package"
    case $package in
        libjpeg-turbo)
            cmake_codec "$source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
            # JUCE's loader defines JPEG_INTERNALS, which includes the internal header.
            cp "$source/jpegint.h" "$prefix/include/" ;;
        libpng1.6)
            cmake_codec "$source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
                -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include ;;
        libogg) cmake_codec "$source" -DINSTALL_DOCS=OFF ;;
        libvorbis) cmake_codec "$source" "${ogg[@]}" ;;
        flac)
            cmake_codec "$source" "${ogg[@]}" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
                -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF \
                -DWITH_FORTIFY_SOURCE=OFF ;;
        lame)
            configure_codec "$source" --disable-frontend --disable-decoder
            # Debian's patch adds the pkg-config file to the build files, whose configure script
            # is generated only when Debian builds the package: it is filled in here.
            local version
            version=$(debian_version lame)
            mkdir -p "$prefix/lib/pkgconfig"
            sed -e "s|@prefix@|$prefix|; s|@exec_prefix@|\${prefix}|; s|@libdir@|\${exec_prefix}/lib|" \
                -e "s|@includedir@|\${prefix}/include|; s|@PACKAGE_NAME@|lame|; s|@PACKAGE_VERSION@|${version%%-*}|" \
                "$source/libmp3lame/lame.pc.in" >"$prefix/lib/pkgconfig/lame.pc" ;;
        # Without fortified string functions, which mingw-w64 would take from a library of its own.
        opus) configure_codec "$source" --disable-doc --disable-extra-programs --disable-stack-protector CFLAGS="-O2 -D_FORTIFY_SOURCE=0" ;;
        libopusenc) configure_codec "$source" --disable-doc --disable-examples ;;
    esac
}

# Prints the folder that holds the codecs built for these Debian versions, building them first
# when no earlier run did.
codec_folder() {
    local versions="" package
    for package in "${codec_packages[@]}"; do
        versions+="$package=$(debian_version "$package") "
    done
    local key
    key=$(echo "$versions recipe=$codec_recipe" | sha1sum | cut -c1-12)
    prefix="${XDG_CACHE_HOME:-$HOME/.cache}/kestrova/windows-codecs-$key"
    if [ ! -f "$prefix/versions" ]; then
        echo "=== windows: building the codecs from Debian's sources: $versions" >&2
        local work
        work=$(mktemp -d)
        rm -rf "$prefix"
        mkdir -p "$prefix/include"
        for package in "${codec_packages[@]}"; do
            build_codec "$package" "$work" >&2
        done
        rm -rf "$work"
        echo "$versions" >"$prefix/versions"
    fi
    echo "$prefix"
}

install_toolchain
enable_debian_sources
prefix=$(codec_folder)

export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=time_macros # juce_core.cpp uses __DATE__
targets=(Kestrova_VST3 Kestrova_CLAP kestrova-render kestrova-app)
[ "$tests" = ON ] && targets=(all) # the Windows tests are all that is built besides

echo "=== windows: configure and build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKESTROVA_WINDOWS_LIBRARIES="$prefix" \
    -DKESTROVA_BUILD_TESTS="$tests" -DKESTROVA_BUILD_BENCH=OFF "$@" >/dev/null
nice cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
