#!/bin/sh
# Runs the given command on the display the test run provides. pluginval's editor tests need
# one; without it the test fails, as the editor tests do, rather than pass unchecked.
if [ -z "${DISPLAY:-}" ]; then
    echo "pluginval's editor tests need a display; DISPLAY is not set"
    exit 1
fi
exec "$@"
