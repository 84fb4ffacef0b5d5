#!/bin/sh
# Removes one entry of a folder, given by the folder's real path and the entry's name, without
# following a symbolic link on the way: the shell enters the folder, checks that where it stands
# is still that path, and removes the name there. A folder swapped for a link after the caller
# resolved it therefore cannot send the removal elsewhere.
#   RemoveInFolder.sh file <folder> <name> <SHA-256>   a regular file holding exactly that
#   RemoveInFolder.sh folder <folder> <name>           an empty folder
# Exit status: 0 removed, 3 not there, 4 other content, 5 not a regular file / not an empty
# folder, 6 the folder is no longer at that path, 7 removing failed.
set -u
kind="$1" folder="$2" name="$3"
cd -P -- "$folder" 2>/dev/null || exit 3
[ "$(pwd -P)" = "$folder" ] || exit 6
[ -e "$name" ] || [ -L "$name" ] || exit 3
case "$kind" in
    file)
        { [ -f "$name" ] && [ ! -L "$name" ]; } || exit 5
        sum="$(sha256sum < "$name")" || exit 7
        [ "${sum%% *}" = "$4" ] || exit 4
        rm -f -- "$name" || exit 7 ;;
    folder)
        { [ -d "$name" ] && [ ! -L "$name" ]; } || exit 5
        rmdir -- "$name" 2>/dev/null || exit 5 ;;
    *) exit 2 ;;
esac
