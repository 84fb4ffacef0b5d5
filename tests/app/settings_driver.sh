# Sourced by the stand-alone app's settings scripts, on top of the app driver: where the app
# keeps its settings, reading the editor's status line, and settings files checked as XML.
source "$root/tests/standalone_driver.sh"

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

# The plug-in state held by a settings file.
plugin_state() {
    /usr/bin/python3 - "$1" << 'PY'
import sys, xml.etree.ElementTree as ET
print(next(v.get("val") for v in ET.parse(sys.argv[1]).getroot().iter("VALUE") if v.get("name") == "filterState"))
PY
}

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
