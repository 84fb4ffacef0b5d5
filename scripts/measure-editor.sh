#!/usr/bin/env bash
# Measures what an open editor costs the message thread: stand-alone apps on one virtual display
# (2000 x 1700) playing into a JACK dummy device (48 kHz, 256 frames, reached through ALSA's JACK
# plug-in), each window at 100 % and at 150 %
# scale, stopped and playing. For every measurement it prints the CPU time of the app's message
# thread (its main thread) and of the X server over the same seconds, in per cent of one core.
#
# Usage: scripts/measure-editor.sh <seconds> <rounds> <label>=<stand-alone app> ...
#   e.g. scripts/measure-editor.sh 30 3 floor=build/benchmarks/floor/TavroFloor_artefacts/RelWithDebInfo/Standalone/"TAVRO floor" \
#        before=build-base/out/Tavro_artefacts/RelWithDebInfo/Standalone/"Varnel TAVRO" \
#        after=build/Tavro_artefacts/RelWithDebInfo/Standalone/"Varnel TAVRO"
#   TAVRO_LAYOUT names the built layout printer (default build/tavro_layout), for the PLAY button.
# A label starting with "floor" marks the floor app of benchmarks/floor (no transport; its window
# size comes from TAVRO_FLOOR_SIZE); one starting with "moving" the same app with its line moving
# twenty times a second (TAVRO_FLOOR_MOVING). The apps take turns within every round, so that all of them
# see the same load from the rest of the machine. Every process started here is stopped by its id.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="$1"
rounds="$2"
shift 2
layout="$("${TAVRO_LAYOUT:-$root/build/tavro_layout}")"
source "$root/scripts/xvfb.sh"

work="$(mktemp -d)"
JACK_PID=""
APP_PID=""
stop_pid() {
    if [ -n "$1" ]; then
        kill "$1" 2> /dev/null || true
        wait "$1" 2> /dev/null || true
    fi
}
cleanup() {
    stop_pid "$APP_PID"
    stop_pid "$JACK_PID"
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

pointer_x=1990
pointer_y=1690
box() { awk -v name="$1" '$1 == name { print $2, $3, $4, $5 }' <<< "$layout"; }

# CPU time in clock ticks of one thread: fields 14 and 15 of its stat line, counted after the
# name in parentheses (which may hold spaces).
ticks() { sed 's/.*) //' "/proc/$1/task/$2/stat" | awk '{ print $12 + $13 }'; }
clock_ticks="$(getconf CLK_TCK)"

start_xvfb 2000x1700x24
export JACK_DEFAULT_SERVER="tavro-measure-$$"
jackd -d dummy -r 48000 -p 256 > "$work/jack.log" 2>&1 &
JACK_PID=$!
for _ in $(seq 1 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done

# A fresh HOME whose ALSA default device plays into the JACK server (ALSA's JACK plug-in): the
# framework's stand-alone wrapper opens ALSA's default device.
prepare_home() {
    local home="$work/home"
    rm -rf "$home"
    mkdir -p "$home"
    cat > "$home/.asoundrc" << EOF
pcm.!default {
    type plug
    slave.pcm "jackout"
}
pcm.jackout {
    type jack
    playback_ports {
        0 system:playback_1
        1 system:playback_2
    }
}
EOF
    echo "$home"
}

WINDOW=""
find_window() { # title
    for _ in $(seq 1 300); do
        WINDOW="$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -n 1 || true)"
        [ -n "$WINDOW" ] && return 0
        sleep 0.1
    done
    echo "no window titled $1" >&2
    cat "$work/app.log" >&2
    exit 1
}

geometry() { xdotool getwindowgeometry --shell "$WINDOW" | awk -F= '/WIDTH|HEIGHT/ { printf "%s ", $2 }'; }

# Sizes the stand-alone window so that the editor inside (a 4-pixel border around it, a title bar
# above) shows the 1200 x 1040 canvas at the given per cent, and moves it to the display's top
# left corner: the window opens centred at its first size, and grown from there it would reach
# over the place the pointer is kept at, where the editor's tooltip window would poll the pointer.
scale_window() { # per cent
    local width height title
    read -r width height <<< "$(geometry)"
    title=$((height - 8 - (width - 8) * 1040 / 1200))
    xdotool windowsize "$WINDOW" $((1200 * $1 / 100 + 8)) $((1040 * $1 / 100 + title + 8))
    xdotool windowmove "$WINDOW" 0 0
    sleep 2
    read -r width height <<< "$(geometry)"
    [ "$width" -eq $((1200 * $1 / 100 + 8)) ] || echo "warning: window is ${width} wide, not at $1 %" >&2
}

# The pointer is kept outside every measured window.
check_pointer_outside() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    if [ $((X + WIDTH)) -gt "$pointer_x" ] && [ $((Y + HEIGHT)) -gt "$pointer_y" ]; then
        echo "warning: the pointer at $pointer_x,$pointer_y is over the window" >&2
    fi
}

measure() { # label, scale, state
    check_pointer_outside
    sleep 3
    local xvfb_main app_before x_before app_after x_after
    xvfb_main="$XVFB_PID"
    app_before="$(ticks "$APP_PID" "$APP_PID")"
    x_before="$(ticks "$xvfb_main" "$xvfb_main")"
    sleep "$seconds"
    app_after="$(ticks "$APP_PID" "$APP_PID")"
    x_after="$(ticks "$xvfb_main" "$xvfb_main")"
    awk -v l="$1" -v s="$2" -v st="$3" -v a=$((app_after - app_before)) -v x=$((x_after - x_before)) \
        -v t="$clock_ticks" -v d="$seconds" \
        'BEGIN { printf "%-8s %4s%%  %-8s  message thread %6.2f %%   X server %6.2f %%\n", l, s, st, a / t / d * 100, x / t / d * 100 }'
}

press_play() {
    local x y w h title
    read -r x y w h <<< "$(box playButton)"
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    local scale
    scale="$(awk -v w="$WIDTH" 'BEGIN { print (w - 8) / 1200 }')"
    title=$((HEIGHT - 8 - (WIDTH - 8) * 1040 / 1200))
    local left top crop
    left="$(awk -v o=$((X + 4)) -v v="$x" -v s="$scale" 'BEGIN { printf "%d", o + v * s }')"
    top="$(awk -v o=$((Y + 4 + title)) -v v="$y" -v s="$scale" 'BEGIN { printf "%d", o + v * s }')"
    crop="$(awk -v w="$w" -v h="$h" -v s="$scale" 'BEGIN { printf "%dx%d", w * s, h * s }')+$left+$top"
    import -window root -crop "$crop" +repage "$work/play-before.png"
    xdotool mousemove --sync "$(awk -v o="$left" -v v="$w" -v s="$scale" 'BEGIN { printf "%d", o + v * s / 2 }')" \
        "$(awk -v o="$top" -v v="$h" -v s="$scale" 'BEGIN { printf "%d", o + v * s / 2 }')" click 1
    # Away from every control, so that no hover highlight or tooltip is measured.
    xdotool mousemove --sync "$pointer_x" "$pointer_y"
    sleep 1
    import -window root -crop "$crop" +repage "$work/play-after.png"
    [ "$(compare -metric AE "$work/play-before.png" "$work/play-after.png" null: 2>&1 || true)" != "0" ] \
        || echo "warning: the PLAY button did not change to STOP" >&2
}

run_app() { # label, app, scale
    local label="$1" app="$2" scale="$3" name home
    name="$(basename "$app")"
    home="$(prepare_home)"
    xdotool mousemove --sync "$pointer_x" "$pointer_y"
    if [[ "$label" == floor* || "$label" == moving* ]]; then
        local moving=""
        [[ "$label" == moving* ]] && moving=1
        (cd "$work" && HOME="$home" TAVRO_FLOOR_SIZE="$((1200 * scale / 100))x$((1040 * scale / 100))" \
            TAVRO_FLOOR_MOVING="$moving" exec "$app") > "$work/app.log" 2>&1 &
        APP_PID=$!
        find_window "$name"
    else
        (cd "$work" && HOME="$home" exec "$app") > "$work/app.log" 2>&1 &
        APP_PID=$!
        find_window "$name"
        scale_window "$scale"
    fi
    jack_lsp 2> /dev/null | grep -q "^$name" || echo "warning: $label plays into no JACK port" >&2

    measure "$label" "$scale" stopped
    if [[ "$label" != floor* && "$label" != moving* ]]; then
        press_play
        measure "$label" "$scale" playing
    fi
    stop_pid "$APP_PID"
    APP_PID=""
}

for round in $(seq 1 "$rounds"); do
    echo "round $round"
    for scale in 100 150; do
        for entry in "$@"; do
            run_app "${entry%%=*}" "$(realpath "${entry#*=}")" "$scale"
        done
    done
done
