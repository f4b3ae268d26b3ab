#!/usr/bin/env bash
# Builds the Windows zip dist/Kestrova-<version>-windows-x64.zip from the cross-build of
# scripts/build-windows.sh: one folder with Kestrova.vst3, kestrova-render.exe, kestrova-app.exe,
# the sessions, README.md, LICENSE and INSTALL.txt (how to install the plug-in into
# C:\Program Files\Common Files\VST3). Prints the zip's path.
#   scripts/package-windows.sh [build folder]   (default build/windows, built when it lacks the artefacts)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/windows}
scripts/install-deps.sh zip >&2
[ -x "$build/kestrova-app.exe" ] || scripts/build-windows.sh "$build" >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=Kestrova-$version-windows-x64
work=build/windows-zip
folder=$work/$name
rm -rf "$work"
mkdir -p "$folder/sessions" dist

cp -r "$build/Kestrova_artefacts/Release/VST3/Kestrova.vst3" "$build/kestrova-render.exe" "$build/kestrova-app.exe" "$folder/"
cp sessions/*.kses "$folder/sessions/"
cp README.md LICENSE "$folder/"
# Windows' Notepad reads plain text with CRLF line ends.
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' packaging/windows/INSTALL.txt >"$folder/INSTALL.txt"

zip="$PWD/dist/$name.zip"
rm -f "$zip"
(cd "$work" && zip -qrX "$zip" "$name")
echo "dist/$name.zip"
