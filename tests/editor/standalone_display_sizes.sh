#!/usr/bin/env bash
# DISPLAY SIZE in the stand-alone app on screens of given sizes, each on its own virtual display
# with its own HOME: the window opens wholly on the screen; moved to the screen's bottom right
# corner before each choice, it stays wholly on the screen at every size the list offers; and the
# list offers no size whose window would not fit. The list's menu is stepped through with the
# arrow keys and Return, as a person may; the arrows skip the items it does not offer.
#
set -euo pipefail

app="$1"
work="$2"
shift 2
root="$(cd "$(dirname "$0")/../.." && pwd)"

source "$root/tests/standalone_driver.sh"

percents=(60 75 90 100 125 150)

# The list's menu is a window of its own, named so by the framework.
menu_open() { xdotool search --onlyvisible --name '^menu$' > /dev/null 2>&1; }

# The window as the X server has it now.
refresh_geometry() { eval "$(xdotool getwindowgeometry --shell "$WINDOW")"; }

on_screen() {
    refresh_geometry
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$SCREEN_W" ] && [ $((Y + HEIGHT)) -le "$SCREEN_H" ]
}

# Within a pixel of the given editor width: the window is the editor and its 4-pixel border.
editor_width_is() {
    refresh_geometry
    local difference=$((WIDTH - 2 * BORDER - $1))
    [ "${difference#-}" -le 1 ]
}

# Waits for the window at an editor width, then checks that it lies wholly on the screen.
expect_size() { # editor width, what was chosen
    eventually editor_width_is "$1" || fail "$screen: $2 gave a window ${WIDTH}x${HEIGHT}, not $1 pixels wide inside"
    on_screen || fail "$screen: at $2 the window ${WIDTH}x${HEIGHT}+${X}+${Y} reaches off the screen"
}

for screen in "$@"; do
    SCREEN_W="${screen%x*}"
    SCREEN_H="${screen#*x}"
    prepare_work
    start_xvfb "${screen}x24"
    start_app
    on_screen || fail "$screen: the window opened at ${WIDTH}x${HEIGHT}+${X}+${Y}, off the screen"
    frame_height=$((HEIGHT - (WIDTH - 2 * BORDER) * 1040 / 1200))

    # "Fit screen" leaves room around the window; the largest offered size is the largest whose
    # window fits the screen exactly.
    fit_width="$(awk -v w="$SCREEN_W" -v h="$SCREEN_H" 'BEGIN {
        s = (w - 60) / 1200; t = (h - 100) / 1040; if (t < s) s = t; if (s < 0.6) s = 0.6
        printf "%d", 1200 * s + 0.5 }')"
    offered=()
    for p in "${percents[@]}"; do
        if [ $((12 * p + 2 * BORDER)) -le "$SCREEN_W" ] && [ $((104 * p / 10 + frame_height)) -le "$SCREEN_H" ]; then
            offered+=("$p")
        fi
    done

    # The first launch shows "Fit screen"'s size, but no more than 90 %. The menu starts at the
    # size chosen, if any: Down goes on to the next size it offers, wrapping round to "Fit
    # screen", whose size is seldom one of the list's; from there Up goes to the last size it
    # offers, and on back to 60 % and round to "Fit screen".
    steps=()
    if [ "$fit_width" -ge 1080 ] && [[ " ${offered[*]} " == *" 90 "* ]]; then
        for p in "${offered[@]}"; do [ "$p" -gt 90 ] && steps+=("Down:$p"); done
    fi
    steps+=(Down:fit)
    for ((i = ${#offered[@]} - 1; i >= 0; i--)); do steps+=("Up:${offered[i]}"); done
    steps+=(Up:fit)

    for step in "${steps[@]}"; do
        key="${step%%:*}"
        choice="${step#*:}"
        refresh_geometry
        xdotool windowmove --sync "$WINDOW" $((SCREEN_W - WIDTH)) $((SCREEN_H - HEIGHT))
        measure_window "$WINDOW"
        click_control sizeBox
        eventually menu_open || fail "$screen: the DISPLAY SIZE menu did not open"
        xdotool key "$key" Return
        eventually negate menu_open || fail "$screen: the DISPLAY SIZE menu did not close"
        if [ "$choice" = fit ]; then
            expect_size "$fit_width" "Fit screen"
        else
            expect_size $((12 * choice)) "${choice}%"
        fi
    done

    echo "$screen: offered ${offered[*]} %, every one on the screen"
    stop_app
    stop_xvfb
done

echo "PASS"
