#!/usr/bin/env bash
# A full disk never costs the last good settings: with 4 KiB left where the settings live,
# GENERATE and quit; the app says that the settings were not saved, the file on disk stays the
# previous good one, and once there is room again the next start shows the phrase saved before.
# The settings folder is a small tmpfs of its own, which needs root (as CI runs).
#
# Usage: full_disk.sh <app executable> <work folder>
set -euo pipefail

# A mount left behind by an interrupted run would stop the work folder's removal.
if mountpoint -q "$2/home/.config" 2> /dev/null; then
    umount "$2/home/.config"
fi

source "$(dirname "$0")/settings_driver.sh"

mkdir -p "$(settings_folder)"
mount -t tmpfs -o size=64k tmpfs "$(settings_folder)" || fail "cannot mount a tmpfs (needs root)"
trap 'cleanup; umount "$(settings_folder)"' EXIT

start_app
generate_new_phrase "$work/roll-first.png" "$work/roll-good.png"
close_with_close_button
complete_settings "$(settings_file)" || fail "no good settings file to begin with"
cp "$(settings_file)" "$work/good.settings"

# Fill the folder, then free exactly one page: less room than one settings file needs.
filler="$(settings_folder)/filler"
dd if=/dev/zero of="$filler" bs=4096 2> /dev/null || true
truncate -s "$(( $(stat -c %s "$filler") / 4096 * 4096 - 4096 ))" "$filler"

start_app
wait_for equals capture_roll "$work/roll-good.png" "$work/roll-restored.png" || fail "the good phrase did not come back"
click_generate
wait_for differs capture_roll "$work/roll-good.png" "$work/roll-lost.png" || fail "GENERATE did not change the roll"
expect_status "not saved"
close_with_close_button

cmp -s "$(settings_file)" "$work/good.settings" || fail "the good settings file was replaced"
[ "$(ls -A "$(settings_folder)" | wc -l)" -eq 2 ] || fail "files left behind: $(ls -A "$(settings_folder)")"

rm "$filler"
expect_next_start_shows "$work/roll-good.png" "the phrase saved before the disk was full did not come back"
echo "PASS"
