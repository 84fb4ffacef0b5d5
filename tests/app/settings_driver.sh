# Sourced by the stand-alone app's settings scripts, on top of the app driver: where the app
# keeps its settings, reading the editor's status line, and settings files checked as XML.
source "$root/tests/standalone_driver.sh"

settings_folder() { echo "$HOME/.config"; }
settings_file() { echo "$HOME/.config/Varnel TAVRO.settings"; }

# The editor's status line as text, read by OCR from a capture enlarged and turned dark on light.
status_text() {
    capture_box statusLine "$work/status.png"
    convert "$work/status.png" -colorspace Gray -negate -resize 400% "$work/status-large.png"
    tesseract "$work/status-large.png" - --psm 7 2> /dev/null | tr -s ' \n' ' '
}

status_contains() { status_text | grep -qiF "$1"; }

# Waits until the status line shows a text (a message is held there for five seconds).
expect_status() {
    eventually status_contains "$1" || fail "the status line never said \"$1\" (last read: $(status_text))"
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
