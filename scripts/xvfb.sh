# Sourced by scripts: start_xvfb [screen, default 1920x1200x24] picks a free display number,
# starts Xvfb there and exports DISPLAY; stop_xvfb stops exactly that server by its process id.
# The server keeps running as it is when its last client leaves (-noreset): by default it would
# start over, and the next client's connection would wait for it to compile its keymap again (a
# child process, 20 - 30 ms), which no desktop's display does.
start_xvfb() {
    local n screen="${1:-1920x1200x24}"
    for n in $(seq 90 140); do
        if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
            Xvfb ":${n}" -screen 0 "$screen" -nolisten tcp -noreset > /dev/null 2>&1 &
            XVFB_PID=$!
            export DISPLAY=":${n}"
            for _ in $(seq 1 50); do
                xdpyinfo > /dev/null 2>&1 && return 0
                sleep 0.1
            done
            kill "$XVFB_PID" 2> /dev/null || true
        fi
    done
    echo "could not start Xvfb" >&2
    return 1
}

stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2> /dev/null || true
        wait "$XVFB_PID" 2> /dev/null || true
        XVFB_PID=""
    fi
}
