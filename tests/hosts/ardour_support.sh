# Shared by the Ardour session scripts, sourced first with their own arguments, which begin with
# <vst3|lv2> <plug-in bundle> <plug-in name or URI> <phrase printer> <checker>: those arguments,
# this folder ($here), the run's scratch folder ($work) and its clean-up, the one ardour7-lua
# process under way, and a home folder of Ardour's own per run with the test's Lua DSP scripts and
# the plug-in where ardour7-lua finds it.

format="$1"
bundle="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
plugin="$3"
print_phrase="$4"
checker="$5"

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
pid=""

stop_everything() {
    if [ -n "$pid" ]; then
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap stop_everything EXIT

fail() {
    echo "FAIL: $*" >&2
    tail -n 20 "$work"/*.log >&2 || true
    exit 1
}

# run_lua <log name> <session script> <its arguments...>: one ardour7-lua process, which must end
# cleanly and report no error.
run_lua() {
    local log="$work/$1.log"
    local script="$2"
    shift 2
    ardour7-lua "$script" "$@" > "$log" 2>&1 &
    pid=$!
    local status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "ardour7-lua ended with status $status ($(basename "$log"))"
    if grep -q '^Error' "$log"; then
        fail "the session script failed ($(basename "$log"))"
    fi
}

# Ardour keeps its configuration and plug-in caches in the home folder.
prepare_ardour_home() {
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts"
    cp "$here"/tavro_test_*.lua "$XDG_CONFIG_HOME/ardour7/scripts/"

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

prepare_ardour_home
