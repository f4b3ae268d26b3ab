#!/usr/bin/env bash
# The Windows zip holds one folder with the listed files and the sessions; its programs and its
# plug-ins are 64-bit Windows files that import only DLLs Windows itself provides; its install
# notes name the version and the VST3 and CLAP folders; its copyright file names what the
# binaries contain; its text files have Windows' line ends; and, as unpacked, its renderer
# renders one of its sessions by name with its module under Wine.
#   windows-zip.sh ZIP SOURCE_DIR
set -uo pipefail
zip=$1 source=$2
source "$source/tests/release/checks.sh"
"$source/scripts/install-deps.sh" unzip file || exit 1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
name=$(basename "$zip" .zip)
folder=$scratch/unpacked/$name
unzip -q "$zip" -d "$scratch/unpacked" || fail "unzip could not read $zip"

{
    listed_files "$source/tests/package/windows-files.txt"
    (cd "$source/sessions" && ls -- *.kses) | sed 's#^#sessions/#'
} | LC_ALL=C sort >"$scratch/expected"
files_under "$scratch/unpacked" | sed "s#^$name/##" >"$scratch/zipped"
check_same_files "the Windows zip's folder $name" "$scratch/expected" "$scratch/zipped"

module=$folder/Kestrova.vst3/Contents/x86_64-win/Kestrova.vst3 clap=$folder/CLAP/Kestrova.clap
for binary in "$module" "$clap" "$folder/kestrova-render.exe" "$folder/kestrova-app.exe"; do
    [[ $(file -b "$binary") == "PE32+ executable"*"x86-64"* ]] || fail "$(basename "$binary") is not a 64-bit Windows file: $(file -b "$binary")"
done
version=$(sed -n 's/^project (Kestrova VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
bash "$source/tests/windows/check_binaries.sh" "$version" wrestool x86_64-w64-mingw32-objdump \
    "$module" "$clap" "$folder/kestrova-render.exe" "$folder/kestrova-app.exe" || fail "the binaries' imports or version resources"

[ "$name" = "Kestrova-$version-windows-x64" ] || fail "the zip is named $name, expected Kestrova-$version-windows-x64"
grep -qF "Kestrova $version for Windows" "$folder/INSTALL.txt" || fail "INSTALL.txt does not name the version"
grep -qF 'C:\Program Files\Common Files\VST3' "$folder/INSTALL.txt" || fail "INSTALL.txt does not name the VST3 folder"
grep -qF 'C:\Program Files\Common Files\CLAP' "$folder/INSTALL.txt" || fail "INSTALL.txt does not name the CLAP folder"
for part in "Files: JUCE/*" "Files: clap-juce-extensions/*" "License: Expat"; do
    grep -qF "$part" "$folder/COPYRIGHT.txt" || fail "COPYRIGHT.txt does not have '$part'"
done

# A user's first render, in the unpacked folder: nothing installed, nothing given but names.
summary=$(cd "$folder" && WINEDEBUG=-all wine kestrova-render.exe --session focus --seconds 2 --quiet first.wav 2>&1)
[[ $summary == *"length: 0:02 (96000 samples)"*"left 220.000 Hz"* ]] || fail "the unpacked renderer did not render the session focus with the module beside it: $summary"
rm -f "$folder/first.wav"

# Every line of the text files ends in CR LF, and the text is the source's.
for text in INSTALL.txt COPYRIGHT.txt README.md LICENSE sessions/*.kses; do
    file=$folder/$text
    [ -f "$file" ] || continue
    lines=$(wc -l <"$file")
    [ "$lines" -gt 0 ] && [ "$(grep -c $'\r$' "$file")" -eq "$lines" ] || fail "$text has lines without Windows' line end"
    case $text in
        INSTALL.txt) continue ;; # made from a template
        COPYRIGHT.txt) original=debian/copyright ;;
        *) original=$text ;;
    esac
    cmp -s <(tr -d '\r' <"$file") "$source/$original" || fail "$text differs from the source's $original"
done

finish
