#!/usr/bin/env bash
# kestrova-app.exe under Wine on the tests' X display, read from the X side as a user sees it:
# --help and a wrong option print to the console; the window opens with its title, the plug-in's
# window and the transport drawn; it says that there is no audio output (Wine has none here); and
# closing it quits cleanly and keeps the settings in the user's application data.
#   check_app.sh <kestrova-app.exe>
# Runs under the Wine prefix of WINEPREFIX. With KESTROVA_SCREENSHOT set to a file name, it writes
# the plug-in's window in the app there (docs/kestrova-window-windows.png).
set -uo pipefail
app=$1 screenshot=${KESTROVA_SCREENSHOT:-}
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

windows_path() {
    echo "Z:$1" | tr / '\\'
}

help=$(wine "$(windows_path "$app")" --help 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "--help exits with $status"
[[ $help == "usage: kestrova-app"* ]] || fail "--help does not start with the usage: $help"
[[ $help == *'%APPDATA%\Kestrova\Kestrova.settings'* ]] || fail "--help does not name the settings file: $help"

wrong=$(wine "$(windows_path "$app")" --louder 2>&1 >/dev/null)
status=$?
[ "$status" -eq 2 ] || fail "a wrong option exits with $status, not 2"
[ "$wrong" = "kestrova-app: unknown option '--louder' (see --help)" ] || fail "a wrong option prints: $wrong"

settings="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/Kestrova/Kestrova.settings"
rm -f "$settings"
wine "$(windows_path "$app")" 2>"$work/stderr" &
pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -1)
[ -n "$window" ] || { fail "no window named Kestrova appeared"; exit 1; }

# The plug-in's window (540 x 330) above the transport bar (48) and the session strip (64).
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 540 ] && [ "$HEIGHT" = 442 ] || fail "the window is $WIDTH x $HEIGHT, not 540 x 442"

pixel() {
    convert "$work/window.png" -format "%[hex:p{$1,$2}]" info: | cut -c1-6
}

# Drawn once the editor's background, the transport bar and a slider thumb's accent show.
drawn=false
for _ in $(seq 100); do
    import -window "$window" "$work/window.png" 2>/dev/null
    if [ "$(pixel 5 5)" = 1E1E23 ] && [ "$(pixel 3 335)" = 26262D ] \
        && [ "$(convert "$work/window.png" -crop 300x130+132+150 -fill black +opaque '#4FD1C5' -format '%[fx:mean>0]' info:)" = 1 ]; then
        drawn=true
        break
    fi
    sleep 0.2
done
$drawn || fail "the window was not drawn (pixels $(pixel 5 5), $(pixel 3 335))"

if [ -n "$screenshot" ] && $drawn; then
    convert "$work/window.png" -crop 540x330+0+0 +repage "$screenshot"
fi

grep -q "no audio output found" "$work/stderr" || fail "it does not say there is no audio output: $(cat "$work/stderr")"

xdotool key --window "$window" alt+F4
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    fail "it did not quit when its window was closed"
else
    wait "$pid"
    status=$?
    pid=
    [ "$status" -eq 0 ] || fail "it quit with $status"
    [ -f "$settings" ] || fail "no settings in $settings"
fi

[ "$failures" -eq 0 ] && echo "kestrova-app.exe: help, window, no-output message and clean quit as expected"
exit $((failures > 0))
