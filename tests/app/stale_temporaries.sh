#!/usr/bin/env bash
# A save killed half-way leaves its temporary file beside the settings file; the next start
# removes it. It removes nothing else: not a temporary written moments ago (another instance may
# be writing it right now), nor files that only look like one.
#
# Usage: stale_temporaries.sh <app executable> <work folder>
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"

folder="$(settings_folder)"
mkdir -p "$folder"
cp "$root/tests/app/earlier-release.settings" "$(settings_file)"
# The first bytes of a settings file, as a write stopped by kill -9 leaves them.
left() { head -c 300 "$root/tests/app/earlier-release.settings" > "$folder/$1"; touch -d "$2" "$folder/$1"; }
left "Varnel TAVRO_temp3f09a1c2.settings" "1 hour ago"
left "Varnel TAVRO_temp7d1e.settings" "2 days ago"
left "Varnel TAVRO_temp5b2c4e6f.settings" "now"
left "Varnel TAVRO_temp.settings" "1 hour ago"
left "Varnel TAVRO_template.settings" "1 hour ago"
left "Another_temp3f09a1c2.settings" "1 hour ago"

start_app
close_with_close_button

for stale in "Varnel TAVRO_temp3f09a1c2.settings" "Varnel TAVRO_temp7d1e.settings"; do
    [ ! -e "$folder/$stale" ] || fail "the stale temporary $stale is still there"
done
for kept in "Varnel TAVRO_temp5b2c4e6f.settings" "Varnel TAVRO_temp.settings" "Varnel TAVRO_template.settings" \
    "Another_temp3f09a1c2.settings"; do
    [ -f "$folder/$kept" ] || fail "$kept was removed"
done
complete_settings "$(settings_file)" || fail "the settings file is not complete"
echo "PASS"
