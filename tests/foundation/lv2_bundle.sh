#!/usr/bin/env bash
# lv2info must find the plug-in under its URI and list its ports: stereo audio out, MIDI out.
set -euo pipefail
bundle_binary_dir="$1"
uri="$2"
lv2_path="$(dirname "$bundle_binary_dir")"
[ -f "$lv2_path/manifest.ttl" ] || lv2_path="$bundle_binary_dir"
export LV2_PATH="$(dirname "$lv2_path")"

info="$(lv2info "$uri")"
echo "$info"

expect() { grep -q -- "$1" <<< "$info" || { echo "missing from lv2info: $1" >&2; exit 1; }; }
expect "Name: *Varnel TAVRO"
expect "Symbol: *audio_out_1"
expect "Symbol: *audio_out_2"
expect "Symbol: *out"
expect "http://lv2plug.in/ns/ext/atom#AtomPort"
if grep -q "Symbol: *audio_in" <<< "$info"; then
    echo "unexpected audio input port" >&2
    exit 1
fi
