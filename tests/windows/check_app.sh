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

# Runs the app from the console; what it prints, as a user reads it (Windows ends lines with
# CR LF), goes to $work/out and $work/err.
run_in_console() {
    wine "$(windows_path "$app")" "$@" >"$work/out" 2>"$work/err"
    local status=$?
    sed -i 's/\r$//' "$work/out" "$work/err"
    return $status
}

run_in_console --help
status=$?
help=$(cat "$work/out")
[ "$status" -eq 0 ] || fail "--help exits with $status"
[[ $help == "usage: kestrova-app"* ]] || fail "--help does not start with the usage: $help"
[[ $help == *'%APPDATA%\Kestrova\Kestrova.settings'* ]] || fail "--help does not name the settings file: $help"

run_in_console --louder
status=$?
wrong=$(cat "$work/err")
[ "$status" -eq 2 ] || fail "a wrong option exits with $status, not 2"
[ "$wrong" = "kestrova-app: unknown option --louder (see --help)" ] || fail "a wrong option prints: $wrong"

# %APPDATA%\Kestrova\Kestrova.settings, in any case: Windows' names ignore it, and the folder may
# have been made by the renderer as "kestrova".
roaming="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming"
settings_file() {
    find "$roaming" -maxdepth 2 -ipath "$roaming/kestrova/kestrova.settings"
}
settings_file | xargs -r rm -f
wine "$(windows_path "$app")" 2>"$work/stderr" &
pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -1)
[ -n "$window" ] || { fail "no window named Kestrova appeared"; exit 1; }

# The plug-in's window (540 x 330) above the transport bar (48), the sound bar (40), the session
# strip (64) and the status line (24).
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 540 ] && [ "$HEIGHT" = 506 ] || fail "the window is $WIDTH x $HEIGHT, not 540 x 506"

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

# The share of an area's pixels (WxH+X+Y) within a distance (a percentage) of a colour.
share() {
    convert "$work/window.png" -crop "$1" +repage -fuzz "$3" -fill black +opaque "$2" -fill white -opaque "$2" \
        -colorspace Gray -format '%[fx:mean]' info:
}

above() {
    awk -v value="$1" -v limit="$2" 'BEGIN { exit ! (value > limit) }'
}

# The plug-in's window as the Linux window test sees it: title, band readout and hint drawn, the
# title white and the hint dimmer, a slider thumb in each row, the background to the corner.
background='#1E1E23' accent='#4FD1C5'
[ "$(pixel 536 326)" = 1E1E23 ] || fail "the corner is $(pixel 536 326), not the background"
for area in "title 500x30+20+12" "band 492x24+24+108" "hint 500x18+20+302"; do
    above "$(share "${area#* }" "$background" 0)" 0.999 && fail "no ${area%% *} is drawn"
done
above "$(share 500x30+20+12 white 20%)" 0 || fail "the title is not white"
above "$(share 500x18+20+302 white 20%)" 0 && fail "the hint is too bright"
for row in 154 202 250; do
    above "$(share 300x28+132+$row "$accent" 2%)" 0.005 || fail "no slider thumb at y = $row"
done

if [ -n "$screenshot" ] && $drawn; then
    convert "$work/window.png" -crop 540x330+0+0 +repage "$screenshot"
fi

grep -q "^kestrova-app: No audio output: " "$work/stderr" || fail "it does not say there is no audio output: $(cat "$work/stderr")"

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
    [ -n "$(settings_file)" ] || fail "no settings in $roaming/Kestrova"
fi

[ "$failures" -eq 0 ] && echo "kestrova-app.exe: help, window, no-output message and clean quit as expected"
exit $((failures > 0))
