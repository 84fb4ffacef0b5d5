# Sourced by the end-to-end scripts that drive the stand-alone app like a person: starting it
# on its own virtual display, finding its window and the editor's design canvas inside it,
# clicking design coordinates, capturing screen areas and closing through the close button.
# The caller sets `app`, `work` and `root`, and TAVRO_LAYOUT names the built layout printer
# (tavro_layout), which gives every control's place on the design canvas; sourcing installs the
# EXIT trap that stops every process started here (Xvfb, the app) by the id it recorded.

# The app runs in the work folder, so its path must not depend on ours.
app="$(realpath "$app")"

[ -x "${TAVRO_LAYOUT:-}" ] || { echo "TAVRO_LAYOUT must name the built tavro_layout tool" >&2; exit 1; }
layout="$("$TAVRO_LAYOUT")"

# The design rectangle of a named control or area as "x y width height".
box() {
    local found
    found="$(awk -v name="$1" '$1 == name { print $2, $3, $4, $5 }' <<< "$layout")"
    [ -n "$found" ] || { echo "no layout rectangle named $1" >&2; exit 1; }
    echo "$found"
}

# A fresh work folder with its own HOME, so the wrapper's settings start empty.
prepare_work() {
    rm -rf "$work"
    mkdir -p "$work/home"
    export HOME="$work/home"

    # The wrapper plays only with an audio device; ALSA's null device stands in for a sound card.
    printf 'pcm.!default {\n    type null\n}\n' > "$HOME/.asoundrc"
}

APP_PID=""
source "$root/scripts/xvfb.sh"

# Every wait below gives up after this many seconds: generous, because CI machines are small
# and busy, yet each wait ends as soon as what it waits for has happened.
PATIENCE=30

# Runs a command until it succeeds or PATIENCE seconds have passed.
eventually() {
    local deadline=$((SECONDS + PATIENCE))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

stop_app() {
    if [ -n "$APP_PID" ]; then
        kill "$APP_PID" 2> /dev/null || true
        wait "$APP_PID" 2> /dev/null || true
        APP_PID=""
    fi
}

cleanup() {
    stop_app
    stop_xvfb
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/app.log" ] && sed 's/^/app: /' "$work/app.log" >&2
    exit 1
}

# Window geometry of the app and the editor inside it. The wrapper draws a border of 4 pixels
# and a title bar above the editor; the editor keeps the design canvas's aspect.
WINDOW=""
locate_window() {
    measure_window "$(timeout 30 xdotool search --sync --onlyvisible --name '^Varnel TAVRO$' | head -n 1)" \
        || fail "no window titled \"Varnel TAVRO\" appeared"
}

# Makes the given window the one that the functions below address.
measure_window() {
    WINDOW="$1"
    [ -n "$WINDOW" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    BORDER=4
    EDITOR_X=$((X + BORDER))
    local _ canvas_width canvas_height title
    read -r _ _ canvas_width canvas_height <<< "$(box canvas)"
    SCALE="$(awk -v w="$WIDTH" -v b="$BORDER" -v c="$canvas_width" 'BEGIN { print (w - 2 * b) / c }')"
    title="$(awk -v h="$HEIGHT" -v b="$BORDER" -v s="$SCALE" -v c="$canvas_height" 'BEGIN { printf "%d", h - 2 * b - c * s + 0.5 }')"
    [ "$title" -ge 16 ] && [ "$title" -le 40 ] || fail "unexpected window geometry ${WIDTH}x${HEIGHT}"
    EDITOR_Y=$((Y + BORDER + title))
}

# Screen pixels of design-canvas coordinates and lengths.
scaled() { awk -v o="$1" -v v="$2" -v s="$SCALE" 'BEGIN { printf "%d", o + v * s + 0.5 }'; }
screen_x() { scaled "$EDITOR_X" "$1"; }
screen_y() { scaled "$EDITOR_Y" "$1"; }

# Writes the screen area under a design-canvas rectangle (x y width height) to a file.
capture() {
    local x y w h
    x="$(screen_x "$1")"
    y="$(screen_y "$2")"
    w="$(scaled 0 "$3")"
    h="$(scaled 0 "$4")"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$5"
}

# Writes the screen area under a named layout rectangle to a file.
capture_box() {
    # shellcheck disable=SC2046 # the rectangle is four numbers
    capture $(box "$1") "$2"
}

# Inside the roll's focus ring, which shows where the keyboard focus is, not the phrase.
capture_roll() {
    local x y width height
    read -r x y width height <<< "$(box roll)"
    capture $((x + 3)) $((y + 3)) $((width - 6)) $((height - 6)) "$1"
}
capture_play_button() { capture_box playButton "$1"; }

differing_pixels() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true; }
same_image() { [ "$(differing_pixels "$1" "$2")" = "0" ]; }

capture_matches() { # differs|equals, capture function, reference, output
    "$2" "$4"
    if [ "$1" = differs ]; then ! same_image "$3" "$4"; else same_image "$3" "$4"; fi
}

# Waits until a capture differs from (or equals) a reference.
wait_for() { # differs|equals, capture function, reference, output
    eventually capture_matches "$@"
}

click_design() {
    xdotool mousemove --sync "$(screen_x "$1")" "$(screen_y "$2")" click 1
}

# Clicks the middle of a named control.
click_control() {
    local x y w h
    read -r x y w h <<< "$(box "$1")"
    click_design $((x + w / 2)) $((y + h / 2))
}

# Starts the app and finds its window, which may not be drawn yet.
launch_app() {
    (cd "$work" && exec "$app") > "$work/app.log" 2>&1 &
    APP_PID=$!
    locate_window
}

start_app() {
    launch_app
    eventually roll_settled || fail "the piano roll was never drawn"
}

# Settled once the roll is drawn (notes, grid and rows give it many colours) and two captures
# in a row agree.
roll_settled() {
    capture_roll "$work/settle-a.png"
    sleep 0.1
    capture_roll "$work/settle-b.png"
    [ "$(identify -format %k "$work/settle-a.png")" -ge 8 ] && same_image "$work/settle-a.png" "$work/settle-b.png"
}

app_running() { kill -0 "$APP_PID" 2> /dev/null; }
negate() { ! "$@"; }

close_with_close_button() {
    # The title bar's close button: the rightmost button, as wide as 1.2 title bar heights.
    xdotool mousemove --sync $((X + WIDTH - BORDER - 16)) $((Y + BORDER + 13)) click 1
    eventually negate app_running || fail "the app did not quit through its close button"
    wait "$APP_PID" || true
    APP_PID=""
}

