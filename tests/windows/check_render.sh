#!/usr/bin/env bash
# kestrova-render.exe under Wine against the Linux renderer: the same session and block size give
# the same 24-bit FLAC samples, and the same MP3 and Opus files, byte for byte. The Windows renderer finds the module beside itself and in
# %COMMONPROGRAMFILES%\VST3 and a session by name in %APPDATA%\kestrova\sessions, says where it
# looked when no module is there, names Windows' places in --help, and reads, writes and names
# paths with spaces and non-ASCII characters.
#   check_render.sh <a Linux build's artefacts.sh> <kestrova-render.exe> <Windows Kestrova.vst3>
# Runs under the Wine prefix of WINEPREFIX, which it changes only for the time it runs.
set -uo pipefail
source "$1" || exit 1
linux_renderer=$KESTROVA_RENDER linux_module=$KESTROVA_VST3 renderer=$2 module=$3
work=$(mktemp -d)
common_vst3="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
trap 'rm -rf "$work" "$common_vst3/Kestrova.vst3"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Wine turns the arguments into UTF-16 from the locale's character set.
export LC_ALL=C.UTF-8

windows_path() {
    echo "Z:$1" | tr / '\\'
}

folder="$work/Sitzung für Kopfhörer"
mkdir -p "$folder/program" "$folder/alone"
session="$folder/Gleiten und Springen.kses"
cat >"$session" <<'SESSION'
0:00  beat 20  tone 200  level -24
0.6   beat 10  tone 250
1.0   jump theta  level -18
1.4   end
SESSION
options=(--block-size 333 --fade-in 0.2 --fade-out 0.3 --quiet)

"$linux_renderer" --plugin "$linux_module" --session "$session" "${options[@]}" "$work/linux.flac" \
    || fail "the Linux renderer failed"
for extension in mp3 opus; do
    "$linux_renderer" --plugin "$linux_module" --session "$session" "${options[@]}" "$work/linux.$extension" \
        || fail "the Linux renderer failed on .$extension"
done

# A program folder as the Windows download unpacks: the renderer and the module beside it.
cp "$renderer" "$folder/program/"
cp -r "$module" "$folder/program/"
wine "$(windows_path "$folder/program/kestrova-render.exe")" --session "$(windows_path "$session")" \
    "${options[@]}" "$(windows_path "$folder/beside ü.flac")" || fail "rendering with the module beside the renderer"
# LAME and libopus, built for Windows from Debian's sources, encode as Debian's own libraries do.
for extension in mp3 opus; do
    wine "$(windows_path "$folder/program/kestrova-render.exe")" --session "$(windows_path "$session")" \
        "${options[@]}" "$(windows_path "$folder/encoded.$extension")" || fail "rendering .$extension"
    cmp -s "$work/linux.$extension" "$folder/encoded.$extension" || fail "the .$extension file differs from the Linux renderer's"
done

# Neither beside it nor installed: the error names both places. (The output exists, and is not
# taken for the session: Windows' stat gives every file the same inode.)
cp "$renderer" "$folder/alone/"
message=$(wine "$(windows_path "$folder/alone/kestrova-render.exe")" --session "$(windows_path "$session")" \
    --quiet "$(windows_path "$folder/beside ü.flac")" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "without a module the renderer exits with $status, not 1: $message"
[[ $message == *'Common Files\VST3\Kestrova.vst3 and '"$(windows_path "$folder/alone/Kestrova.vst3")"* ]] \
    || fail "the error does not name the places looked in: $message"

# A message names a non-ASCII path as it is.
message=$(wine "$(windows_path "$folder/program/kestrova-render.exe")" --session "$(windows_path "$folder/fehlt ß.kses")" \
    --quiet "$(windows_path "$folder/none.flac")" 2>&1)
[[ $message == *"$(windows_path "$folder/fehlt ß.kses"): cannot read the file"* ]] || fail "the missing session is not named: $message"

help=$(wine "$(windows_path "$renderer")" --help) || fail "--help exits with $?"
for place in '%COMMONPROGRAMFILES%\VST3\Kestrova.vst3' 'Kestrova.vst3 beside the program' '%APPDATA%\kestrova\sessions'; do
    [[ $help == *"$place"* ]] || fail "--help does not name $place"
done
[[ $help != *'~/'* ]] || fail "--help names Linux places: $(grep -F '~/' <<<"$help")"

# Installed for every program: the renderer in the build folder finds it, and the session by its
# name among the user's sessions.
mkdir -p "$common_vst3"
cp -r "$module" "$common_vst3/"
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")
users_sessions="$appdata/kestrova/sessions"
trap 'rm -rf "$work" "$common_vst3/Kestrova.vst3" "$users_sessions/Gleiten und Springen.kses"' EXIT
mkdir -p "$users_sessions"
cp "$session" "$users_sessions/"
wine "$(windows_path "$renderer")" --session "Gleiten und Springen" "${options[@]}" \
    "$(windows_path "$folder/installed.flac")" || fail "rendering with the module in $common_vst3"

decode() {
    flac --silent --decode --force-raw-format --endian=little --sign=signed -o "$2" "$1"
}

# The number of 24-bit samples that differ between two raw files, and the largest difference.
compare_samples() {
    perl -e 'local $/; open A, "<", $ARGV[0]; open B, "<", $ARGV[1]; binmode A; binmode B;
        my ($a, $b) = (<A>, <B>); die "lengths differ\n" if length $a != length $b;
        my ($count, $largest) = (0, 0);
        for (my $i = 0; $i < length $a; $i += 3) {
            my ($x, $y) = map { my $v = unpack ("V", substr ($_, $i, 3) . "\0"); $v >= 2**23 ? $v - 2**24 : $v } ($a, $b);
            next if $x == $y;
            $count++;
            $largest = abs ($x - $y) if abs ($x - $y) > $largest;
        }
        print "$count $largest\n"' "$1" "$2"
}

decode "$work/linux.flac" "$work/linux.raw"
for output in "beside ü" installed; do
    decode "$folder/$output.flac" "$work/$output.raw" || { fail "cannot decode $output.flac"; continue; }
    read -r differing largest < <(compare_samples "$work/linux.raw" "$work/$output.raw") \
        || { fail "$output.flac has another length than the Linux renderer's file"; continue; }
    [ "$differing" -eq 0 ] || fail "$output.flac: $differing samples differ from the Linux renderer's, by up to $largest steps"
done

[ "$failures" -eq 0 ] && echo "kestrova-render.exe renders the Linux renderer's samples ($(stat -c %s "$work/linux.raw") bytes compared) and its MP3 and Opus files"
exit $((failures > 0))
