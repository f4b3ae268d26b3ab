#!/usr/bin/env bash
# Installs what building and testing Kestrova needs on Debian 12. Safe to run again:
# packages already present are not fetched twice.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git
    juce-modules-source juce-tools
    libgtest-dev googletest libbenchmark-dev
    # Both programs read their command lines with CLI11 (header-only; the Windows build uses it too).
    libcli11-dev
    clang-format clang libclang-rt-14-dev
    xvfb xauth x11-utils imagemagick
    # The window tests run with the default typeface (Liberation Sans) and again with DejaVu Sans;
    # the renderer's plots are drawn in DejaVu Sans.
    fonts-liberation fonts-dejavu-core
    # lv2-dev brings the LV2 project's validator, lv2_validate.
    lilv-utils serdi sordi jalv lv2-dev
    libebur128-dev
    # The renderer encodes MP3 with LAME and Opus with libopusenc; its tests decode them with
    # Debian's decoders (mpg123, opusdec, sox's MP3 format) and read their tags with Mutagen, and
    # its benchmark runs lame and opusenc beside it.
    libmp3lame-dev libopusenc-dev mpg123 opus-tools libsox-fmt-mp3 python3-mutagen lame
    # The renderer's benchmark runs sox's synth beside it on the same machine.
    sox
    jackd2 jack-capture libjack-jackd2-dev
    # The app's tests press keys and click in its window.
    xdotool
    # The load suite runs the tests that play through JACK beside a CPU and disk load.
    stress-ng
    # The install test validates the desktop entry and the AppStream metainfo and reads the manual pages.
    desktop-file-utils appstream man-db
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
