#!/usr/bin/env bash
# A settings file kept elsewhere behind a symbolic link (as dotfile managers keep it) stays there:
# saving writes through the link to the file at its end and leaves the link as it was, for one
# link and a chain of two to an existing file, and a link to a file not made yet. The next start
# shows the phrase saved.
#
# Usage: settings_link.sh <app executable> <work folder> link|chain|dangling
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"
shape="$3"

kept="$HOME/dotfiles/tavro.settings"
mkdir -p "$(settings_folder)" "$HOME/dotfiles"
case "$shape" in
    link) ln -s "$kept" "$(settings_file)" ;;
    chain) ln -s ../dotfiles/middle "$(settings_file)"; ln -s tavro.settings "$HOME/dotfiles/middle" ;;
    dangling) ln -s "$kept" "$(settings_file)" ;;
    *) echo "unknown shape $shape" >&2; exit 2 ;;
esac
# Over an existing file, one that an earlier release wrote.
[ "$shape" = dangling ] || cp "$root/tests/app/earlier-release.settings" "$kept"

links() { find "$HOME" -type l -printf '%p -> %l\n' | sort; }
links_before="$(links)"

start_app
generate_new_phrase "$work/roll-before.png" "$work/roll-generated.png"
close_with_close_button

links_after="$(links)"
[ "$links_after" = "$links_before" ] || fail "the links changed: $links_after"
complete_settings "$kept" || fail "the file at the end of the links is not a complete settings file"
leftovers="$(find "$HOME" -name '*_temp*')"
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"

expect_next_start_shows "$work/roll-generated.png" "the next start does not show the phrase saved through the link"
echo "PASS"
