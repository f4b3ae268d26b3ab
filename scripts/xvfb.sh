# Sourced by scripts that open windows: when no display is set, starts a private Xvfb for the
# rest of the script (stopped when it exits) and waits until it answers.
if [ -z "${DISPLAY:-}" ]; then
    display=":$((90 + RANDOM % 100))"
    # -noreset: by default the server resets whenever its last client leaves, and a test that
    # connects during that moment is refused ("cannot open the X display").
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    export DISPLAY="$display"
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
fi
