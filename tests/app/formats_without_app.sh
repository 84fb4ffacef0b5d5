#!/usr/bin/env bash
# The app's own application class runs in the stand-alone app and nowhere else: the stand-alone
# executable holds it (and not the framework's default application), the plug-in binaries hold
# none of the app's code.
#
# Usage: formats_without_app.sh <stand-alone executable> <plug-in binary>...
set -euo pipefail

holds() { nm -C "$1" | grep "$2" > /dev/null; }

standalone="$1"
shift
holds "$standalone" "tavro::StandaloneApp::initialise" || { echo "FAIL: the app does not run its own class" >&2; exit 1; }
! holds "$standalone" "StandaloneFilterApp" || { echo "FAIL: the app still holds the default application" >&2; exit 1; }
for plugin in "$@"; do
    ! holds "$plugin" "tavro::StandaloneApp\|tavro::SettingsFile\|StandaloneFilterWindow" \
        || { echo "FAIL: $plugin holds the stand-alone app's code" >&2; exit 1; }
done
echo "PASS"
