#!/usr/bin/env bash
# Time of the first editor opening in a fresh process (benchmarks/opening/EditorOpening.cpp), on a
# virtual display: every given build of tavro_editor_opening runs the plug-in's editor, and the
# first one also the floor editor, all taking turns <runs> times; prints the median and the range
# of each in milliseconds.
#
# Usage: scripts/measure-editor-opening.sh [--screens-known] <runs> <label>=<tavro_editor_opening> ...
#   --screens-known: the framework's list of screens is read before each opening is timed (see
#   benchmarks/opening/EditorOpening.cpp).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
mode=()
if [ "${1:-}" = "--screens-known" ]; then
    mode=(screens-known)
    shift
fi
runs="$1"
shift
source "$root/scripts/xvfb.sh"
work="$(mktemp -d)"
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb

first_tool="${1#*=}"
for _ in $(seq 1 "$runs"); do
    "$first_tool" floor "${mode[@]}" >> "$work/floor"
    for entry in "$@"; do
        "${entry#*=}" tavro "${mode[@]}" >> "$work/${entry%%=*}"
    done
done

for label in floor "${@%%=*}"; do
    sort -n "$work/$label" | awk -v l="$label" '{ v[NR] = $1 }
        END { printf "%-8s median %7.1f ms   range %6.1f - %6.1f ms   (%d runs)\n", l, v[int((NR + 1) / 2)], v[1], v[NR], NR }'
done
