#!/bin/sh
# Runs the given command on the display the test run provides; without one pluginval's editor
# tests cannot run, so the test is skipped, as the editor tests are.
if [ -z "${DISPLAY:-}" ]; then
    echo "pluginval's editor tests need a display; DISPLAY is not set"
    exit 77
fi
exec "$@"
