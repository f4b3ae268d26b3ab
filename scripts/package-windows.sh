#!/usr/bin/env bash
# Builds the Windows downloads from the cross-build of scripts/build-windows.sh, both from one
# staged folder: Kestrova.vst3, CLAP\Kestrova.clap, kestrova-render.exe, kestrova-app.exe, the
# sessions, README.md, LICENSE, COPYRIGHT.txt (what the binaries contain, under which licences)
# and INSTALL.txt (how to install the plug-ins into C:\Program Files\Common Files\VST3 and
# ...\CLAP), text with Windows' line ends.
#   dist/Kestrova-<version>-windows-x64.zip          the folder as it is
#   dist/Kestrova-<version>-windows-x64-setup.exe    the installer (scripts/make-windows-installer.sh)
# Prints the zip's path, then the installer's.
#   scripts/package-windows.sh [build folder]   (default build/windows, built when it lacks the artefacts)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/windows}
scripts/install-deps.sh zip >&2
[ -f "$build/artefacts.sh" ] || scripts/build-windows.sh "$build" >&2
# The version and where the build put each artefact: KESTROVA_VERSION, KESTROVA_VST3, ...
source "$build/artefacts.sh"
[ -x "$KESTROVA_APP" ] || scripts/build-windows.sh "$build" >&2

version=$KESTROVA_VERSION
name=Kestrova-$version-windows-x64
work=build/windows-zip
folder=$work/$name
rm -rf "$work"
mkdir -p "$folder/sessions" "$folder/CLAP" dist

# Text a Windows user opens in Notepad, with Windows' line ends (older Notepads show a file with
# Linux line ends as one long line; the programs read sessions with either).
windows_text() {
    sed 's/\r*$/\r/' "$1" >"$2"
}

cp -r "$KESTROVA_VST3" "$KESTROVA_RENDER" "$KESTROVA_APP" "$folder/"
cp "$KESTROVA_CLAP" "$folder/CLAP/"
# Without their debugging sections the binaries are 40 % smaller.
x86_64-w64-mingw32-strip "$folder/Kestrova.vst3/Contents/x86_64-win/Kestrova.vst3" "$folder/CLAP/Kestrova.clap" \
    "$folder/kestrova-render.exe" "$folder/kestrova-app.exe"
for session in sessions/*.kses; do
    windows_text "$session" "$folder/$session"
done
windows_text README.md "$folder/README.md"
windows_text LICENSE "$folder/LICENSE"
windows_text debian/copyright "$folder/COPYRIGHT.txt"
sed "s/@VERSION@/$version/" packaging/windows/INSTALL.txt | windows_text /dev/stdin "$folder/INSTALL.txt"

zip="$PWD/dist/$name.zip"
rm -f "$zip"
(cd "$work" && zip -qrX "$zip" "$name")
echo "dist/$name.zip"

scripts/make-windows-installer.sh "$folder" "$version" "dist/$name-setup.exe"
echo "dist/$name-setup.exe"
