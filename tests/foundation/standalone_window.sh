#!/usr/bin/env bash
# Starts the stand-alone app on its own virtual display with a fresh HOME and waits for the
# window titled "Varnel TAVRO".
set -euo pipefail
app="$1"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/xvfb.sh"

home="$(mktemp -d)"
app_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
    fi
    stop_xvfb
    rm -rf "$home"
}
trap cleanup EXIT

start_xvfb
HOME="$home" "$app" > "$home/app.log" 2>&1 &
app_pid=$!

for _ in $(seq 1 100); do
    if xdotool search --name "^Varnel TAVRO$" > /dev/null 2>&1; then
        echo "window open"
        exit 0
    fi
    kill -0 "$app_pid" 2> /dev/null || { echo "app exited early"; cat "$home/app.log"; exit 1; }
    sleep 0.2
done
echo "no window titled Varnel TAVRO"
cat "$home/app.log"
exit 1
