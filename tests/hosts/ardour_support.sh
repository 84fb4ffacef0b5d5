# Shared by the Ardour session scripts: a home folder of Ardour's own per run, with the test's
# Lua DSP scripts, and the plug-in where ardour7-lua finds it. Needs $work, $here, $format,
# $bundle and a fail function.

# Ardour keeps its configuration and plug-in caches in the home folder.
prepare_ardour_home() {
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts"
    cp "$here/tavro_test_latency.lua" "$here/tavro_test_midi_log.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"

    if [ "$format" = vst3 ]; then
        # ardour7-lua does not scan; Ardour trusts the scanner's cache only when it is newer, in
        # whole seconds, than every file of the bundle.
        mkdir -p "$HOME/.vst3"
        cp -r "$bundle" "$HOME/.vst3/"
        local copy="$HOME/.vst3/$(basename "$bundle")"
        find "$copy" -exec touch -d '-10 minutes' {} +
        LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$copy" > "$work/scan.log" 2>&1 \
            || fail "the VST3 scanner refused the bundle"
    else
        export LV2_PATH="$(dirname "$bundle")"
    fi
}
