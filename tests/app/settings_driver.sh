# Sourced first thing by the stand-alone app's scripts of this folder, with the script's own
# arguments, which begin with <app executable> <work folder>: on top of the app driver, a fresh
# work folder and a display of the run's own; where the app keeps its settings, reading the
# editor's status line, settings files checked as XML, and the roll across GENERATE and restarts.
app="$1"
work="$2"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/standalone_driver.sh"
prepare_work
start_xvfb

settings_folder() { echo "$HOME/.config"; }
settings_file() { echo "$HOME/.config/Varnel TAVRO.settings"; }

# The editor's status line as text, read by OCR from a capture enlarged and turned dark on light.
status_text() {
    capture_box statusLine "$work/status.png"
    read_status "$work/status.png"
}

# The text of a capture of the status line. The OCR runs on one thread: its default team of
# threads spins for processor time, and on a busy machine one reading takes half a minute.
read_status() {
    convert "$1" -colorspace Gray -negate -resize 400% "$work/status-large.png"
    OMP_THREAD_LIMIT=1 tesseract "$work/status-large.png" - --psm 7 2> /dev/null | tr -s ' \n' ' '
}

# text_holds <text> <part>...: whether the text holds every part, in any case.
text_holds() {
    local text="$1" part
    shift
    for part in "$@"; do
        grep -qiF -- "$part" <<< "$text" || return 1
    done
}

# The transport state beside PLAY as text, read as the status line is.
transport_text() {
    capture_box transportState "$work/transport.png"
    read_status "$work/transport.png"
}

transport_contains() { text_holds "$(transport_text)" "$@"; }

# Waits until the transport state shows every given part.
expect_transport() {
    eventually transport_contains "$@" || fail "the transport state never said \"$*\" (last read: $(transport_text))"
}

# Whether one reading of the status line holds every given part: readings at different times
# could find them in different lines, the message's and the tempo line that follows it.
status_contains() { text_holds "$(status_text)" "$@"; }

# Waits until the status line shows every given part (a message is held there for five seconds).
expect_status() {
    eventually status_contains "$@" || fail "the status line never said \"$*\" (last read: $(status_text))"
}

# Starts the app and reads its status line as first drawn, into FIRST_STATUS. A message about
# the settings is shown as the app starts, before its window is drawn, and held for five seconds
# from then: the line is captured as soon as it is drawn and read afterwards, so that neither
# the reading nor the wait for the roll, which take seconds on a busy machine, lets it pass unseen.
FIRST_STATUS=""
start_app_reading_first_status() {
    launch_app
    eventually status_drawn || fail "the status line was never drawn"
    FIRST_STATUS="$(read_status "$work/status.png")"
    eventually roll_settled || fail "the piano roll was never drawn"
}

# Whether the status line is drawn: text gives its capture many colours, an empty area few.
status_drawn() {
    capture_box statusLine "$work/status.png"
    [ "$(identify -format %k "$work/status.png")" -ge 8 ]
}

# Fails unless the status line as first drawn held every given part.
expect_first_status() {
    text_holds "$FIRST_STATUS" "$@" || fail "the status line did not first say \"$*\" (read: $FIRST_STATUS)"
}

# A settings file that the framework's properties format reader would take: one complete XML
# document with a PROPERTIES root, holding the plug-in state.
complete_settings() {
    /usr/bin/python3 - "$1" << 'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "PROPERTIES", root.tag
assert any(v.get("name") == "filterState" and v.get("val") for v in root.iter("VALUE")), "no plug-in state"
PY
}

# The value of a named entry of a settings file; fails when it holds none.
settings_value() { # <settings file> <name>
    /usr/bin/python3 - "$1" "$2" << 'PY'
import sys, xml.etree.ElementTree as ET
print(next(v.get("val") for v in ET.parse(sys.argv[1]).getroot().iter("VALUE") if v.get("name") == sys.argv[2]))
PY
}

# The plug-in state held by a settings file.
plugin_state() { settings_value "$1" filterState; }

# The XML text inside a plug-in state as plugin_state prints it: the framework's own base64
# ("<size>.<characters>", six bits a character, least significant first) around the block that
# copyXmlToBinary writes (magic, length, text, zero byte).
plugin_state_xml() {
    /usr/bin/python3 - "$1" << 'PY'
import struct, sys
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
size, chars = sys.argv[1].split(".", 1)
bits = 0
for i, c in enumerate(chars):
    bits |= table.index(c) << (6 * i)
block = (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")
length = struct.unpack("<I", block[4:8])[0]
print(block[8:8 + length].decode("utf-8"))
PY
}

click_generate() { click_control generateButton; }

# GENERATE in the running app, once the roll before it is captured, and a wait until the roll
# has changed, captured again.
generate_new_phrase() { # <capture before> <capture after>
    capture_roll "$1"
    click_generate
    wait_for differs capture_roll "$1" "$2" || fail "GENERATE did not change the roll"
}

# The roll of the app as it starts now, captured; the app closed again.
capture_roll_of_a_start() { # <capture>
    start_app
    capture_roll "$1"
    close_with_close_button
}

# The app started again must come to show the roll captured earlier; then it is closed.
expect_next_start_shows() { # <capture> <what failed>
    start_app
    wait_for equals capture_roll "$1" "$work/roll-restarted.png" || fail "$2"
    close_with_close_button
}

# The settings file the app found unreadable is kept beside the new one, as it was.
expect_kept_as_unreadable() { # <copy of the unreadable file>
    local kept
    kept="$(settings_folder)/Varnel TAVRO.settings.unreadable"
    cmp -s "$kept" "$1" || fail "the unreadable file was not kept as $kept"
}
