#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix of its own (<build>/installer-prefix):
#   - the installer and its uninstaller ask for administrator rights;
#   - an older install (another version, with a file that this one no longer ships) is replaced:
#     a silent install (/S) leaves every listed file in place, nothing else, and no file of the
#     older version; the uninstall key names the publisher, the version, the size and the icon;
#   - installing again leaves the same files and one key;
#   - the installed renderer renders a session by name with the installed VST3 module, the only
#     module in the prefix; the installed CLAP plug-in passes the CLAP host test;
#   - the silent uninstall, started as Apps & features starts it, leaves no file and no key of the
#     install, and keeps a file the user put into the install folder.
#   windows-installer.sh SETUP.exe SOURCE_DIR BUILD_DIR
set -uo pipefail
setup=$(realpath "$1") source=$2 build=$(realpath "$3")
source "$source/tests/release/checks.sh"

export WINEPREFIX=$build/installer-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scratch=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$scratch" "$WINEPREFIX"' EXIT
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 && wineserver -w || { fail "wineboot could not make the prefix $WINEPREFIX"; finish; }

drive=$WINEPREFIX/drive_c
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrova'
version=$(sed -n 's/^project (Kestrova VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
[ "$(basename "$setup")" = "Kestrova-$version-windows-x64-setup.exe" ] || fail "the installer is named $(basename "$setup")"

# Every file and folder of drive C: but Windows' own and the temporary files (the uninstaller
# runs from a copy there, which Windows too removes only at the next start).
snapshot() {
    (cd "$drive" && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o -print) \
        | sed 's#^\./##' | LC_ALL=C sort >"$1"
}

# A program run to its end, with every process it started (the uninstaller's copy among them).
run() {
    wine "$@"
    local status=$?
    wineserver -w
    return $status
}

registry_value() {
    wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v name="$1" '$1 == name { $1 = $2 = ""; sub (/^ +/, ""); print }'
}

# Windows starts it, and its uninstaller, as administrator only (the manifest's request).
[[ $(wrestool -x --raw -t 24 "$setup" | tr -d '\0') == *'requestedExecutionLevel level="requireAdministrator"'* ]] \
    || fail "the installer does not ask for administrator rights"

snapshot "$scratch/fresh"

# An older version, made by the same script: a program and a session this version does not ship.
older=$scratch/older
mkdir -p "$older/sessions" "$older/Kestrova.vst3/Contents/x86_64-win"
echo old >"$older/kestrova-app.exe"
echo old >"$older/LICENSE"
echo old >"$older/Kestrova.vst3/Contents/x86_64-win/Kestrova.vst3"
echo "0:00 beat 10" >"$older/sessions/retired.kses"
"$source/scripts/make-windows-installer.sh" "$older" 0.9.0 "$scratch/older-setup.exe" || fail "making the older installer"
run "$scratch/older-setup.exe" /S || fail "the older installer exits with $?"
[ "$(registry_value DisplayVersion)" = 0.9.0 ] || fail "the older install is not registered"

run "$setup" /S || fail "the installer exits with $?"
snapshot "$scratch/installed"
{
    listed_files "$source/tests/package/windows-installer-files.txt"
    (cd "$source/sessions" && ls -- *.kses) | sed 's#^#Program Files/Kestrova/sessions/#'
} | LC_ALL=C sort >"$scratch/expected"
# The files and folders added to the fresh prefix, folders left out.
LC_ALL=C comm -13 "$scratch/fresh" "$scratch/installed" | while IFS= read -r path; do
    [ -d "$drive/$path" ] || echo "$path"
done >"$scratch/added"
check_same_files "the installed files" "$scratch/expected" "$scratch/added"

while IFS='|' read -r name expected; do
    actual=$(registry_value "$name")
    [ "$actual" = "$expected" ] || fail "the uninstall key's $name is '$actual', expected '$expected'"
done <<TABLE
DisplayName|Kestrova
DisplayVersion|$version
Publisher|Halvren
DisplayIcon|C:\\Program Files\\Kestrova\\uninstall.exe,0
InstallLocation|C:\\Program Files\\Kestrova
UninstallString|"C:\\Program Files\\Kestrova\\uninstall.exe"
QuietUninstallString|"C:\\Program Files\\Kestrova\\uninstall.exe" /S
TABLE
# Apps & features shows the size in KiB: within a tenth of what was installed.
size=$(($(registry_value EstimatedSize)))
installed_kib=$(cd "$drive" && grep -v '\.lnk$' "$scratch/added" | tr '\n' '\0' | xargs -0 stat -c %s | awk '{ sum += $1 } END { print int (sum / 1024) }')
[ $((size * 10)) -ge $((installed_kib * 9)) ] && [ $((size * 10)) -le $((installed_kib * 11)) ] \
    || fail "the uninstall key's EstimatedSize is $size KiB, the files take $installed_kib KiB"

[[ $(wrestool -x --raw -t 24 "$drive/Program Files/Kestrova/uninstall.exe" | tr -d '\0') == *'level="requireAdministrator"'* ]] \
    || fail "the uninstaller does not ask for administrator rights"

run "$setup" /S || fail "the second install exits with $?"
snapshot "$scratch/again"
cmp -s "$scratch/installed" "$scratch/again" || fail "installing again changed the files:"$'\n'"$(diff "$scratch/installed" "$scratch/again")"
[ "$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null | grep -c 'Uninstall\\Kestrova')" -eq 1 ] \
    || fail "installing again left more than one uninstall key"

# The user's first render from a folder of their own: no module but the installed one exists.
summary=$(cd "$scratch" && wine 'C:\Program Files\Kestrova\kestrova-render.exe' --session focus --seconds 2 --quiet first.wav 2>&1)
[[ $summary == *"length: 0:02 (96000 samples)"*"left 220.000 Hz"* ]] || fail "the installed renderer did not render the session focus with the installed module: $summary"

# The CLAP host test with the installed plug-in in place of the built one (its window is tested
# where the suite runs the same test on the built plug-in).
KESTROVA_CLAP_PLUGIN='C:\Program Files\Common Files\CLAP\Kestrova.clap' \
    run "$build/kestrova_clap_tests.exe" --gtest_filter='-*Window*' >"$scratch/clap.log" 2>&1 \
    || fail "the CLAP host test with the installed plug-in:"$'\n'"$(grep -E '^\[  FAILED|Failure|cannot open' "$scratch/clap.log" | head -20)"
grep -q '^\[  PASSED  \]' "$scratch/clap.log" || fail "the CLAP host test ran no test: $(tail -5 "$scratch/clap.log")"
# It loads the plug-in it is pointed at: a path where none is fails.
KESTROVA_CLAP_PLUGIN='C:\Program Files\Common Files\CLAP\None.clap' \
    run "$build/kestrova_clap_tests.exe" --gtest_filter=ClapPlugin.OneInstrumentUnderItsPermanentId >/dev/null 2>&1 \
    && fail "the CLAP host test passes with no plug-in where it was pointed"

# The user's own session in the install folder stays, with the folders that hold it.
mine="Program Files/Kestrova/sessions/mine.kses"
echo "0:00 beat 8" >"$drive/$mine"
# The key's command: the quoted program, then its options.
uninstall=$(registry_value QuietUninstallString)
uninstaller=${uninstall#\"}
uninstaller=${uninstaller%%\"*}
read -ra options <<<"${uninstall##*\"}"
run "$uninstaller" "${options[@]}" || fail "the uninstaller exits with $?"
snapshot "$scratch/uninstalled"
printf '%s\n' "Program Files/Kestrova" "Program Files/Kestrova/sessions" "$mine" | LC_ALL=C sort >"$scratch/kept"
LC_ALL=C comm -13 "$scratch/fresh" "$scratch/uninstalled" >"$scratch/left"
check_same_files "what the uninstall leaves beside the fresh prefix" "$scratch/kept" "$scratch/left"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall key is still there"

finish
