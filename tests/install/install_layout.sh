#!/usr/bin/env bash
# Installs the built tree with its install rules into a fresh folder and checks it the way a
# producer's system finds it: the LV2 plug-in through lilv's default search path of that home,
# the VST3 bundle through Ardour's scanner at its installed path, the menu entry through
# desktop-file-validate. Then uninstalls and checks that exactly the installed files and the
# folders they alone occupied are gone, while a file of another plug-in stays.
#
# Layouts: "home" installs into a temporary HOME (prefix = HOME), "system" into a temporary
# prefix with a space in its name.
# Usage: install_layout.sh <home|system> <cmake> <build tree> <source tree> <LV2 URI> <VST3 scanner>
set -euo pipefail

layout="$1"
cmake_command="$2"
build_tree="$3"
source_tree="$4"
uri="$5"
scanner="$6"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$layout" = home ]; then
    prefix="$HOME"
    vst3_dir="$prefix/.vst3" lv2_dir="$prefix/.lv2" clap_dir="$prefix/.clap"
    bin_dir="$prefix/.local/bin" data_dir="$prefix/.local/share"
else
    prefix="$work/system prefix"
    vst3_dir="$prefix/lib/vst3" lv2_dir="$prefix/lib/lv2" clap_dir="$prefix/lib/clap"
    bin_dir="$prefix/bin" data_dir="$prefix/share"
fi
mkdir -p "$prefix"

# Another plug-in already installed beside TAVRO's: uninstalling TAVRO must leave it alone.
foreign="$lv2_dir/other.lv2/manifest.ttl"
mkdir -p "$(dirname "$foreign")"
echo "# another plug-in" > "$foreign"

"$cmake_command" --install "$build_tree" --prefix "$prefix" > "$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install into $prefix failed"; }

installed=(
    "$vst3_dir/Varnel TAVRO.vst3/Contents/x86_64-linux/Varnel TAVRO.so"
    "$lv2_dir/Varnel TAVRO.lv2/manifest.ttl"
    "$lv2_dir/Varnel TAVRO.lv2/libVarnel TAVRO.so"
    "$clap_dir/Varnel TAVRO.clap"
    "$bin_dir/tavro"
    "$data_dir/applications/audio.varnel.tavro.desktop"
    "$data_dir/icons/hicolor/scalable/apps/audio.varnel.tavro.svg"
)
for file in "${installed[@]}"; do
    [ -f "$file" ] || fail "not installed: $file"
done
[ -x "$bin_dir/tavro" ] || fail "the app is not executable"

# LV2: the default search path (no LV2_PATH) of a home holds ~/.lv2; a system prefix is found
# through LV2_PATH as hosts are told about /usr/local/lib/lv2.
if [ "$layout" = home ]; then
    info="$(env -u LV2_PATH lv2info "$uri")" || fail "lv2info does not find $uri in ~/.lv2"
else
    info="$(LV2_PATH="$lv2_dir" lv2info "$uri")" || fail "lv2info does not find $uri in $lv2_dir"
fi
bundle_uri="file://${lv2_dir// /%20}/Varnel%20TAVRO.lv2/"
grep -qF "Bundle:            $bundle_uri" <<< "$info" || { echo "$info"; fail "lv2info did not read $bundle_uri"; }

# VST3: Ardour's scanner loads the installed bundle and indexes it; its cache goes elsewhere so
# that the installed tree holds only what was installed.
scan_home="$work/scanner"
mkdir -p "$scan_home"
bundle="$vst3_dir/Varnel TAVRO.vst3"
scan="$(HOME="$scan_home" XDG_CACHE_HOME="$scan_home/cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
        "$scanner" -v -f "$bundle" 2>&1)" || { echo "$scan"; fail "the VST3 scanner failed on $bundle"; }
for expected in "bundle=\"$bundle\"" 'name="Varnel TAVRO"' 'n_midi_outputs="1"' "Found Plugin: Varnel TAVRO"; do
    grep -qF "$expected" <<< "$scan" || { echo "$scan"; fail "the VST3 scan lacks $expected"; }
done

# The menu entry: valid, starting the installed app, with the installed icon.
entry="$data_dir/applications/audio.varnel.tavro.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qxF "Exec=\"$bin_dir/tavro\"" "$entry" || { cat "$entry"; fail "the menu entry does not start $bin_dir/tavro"; }
grep -qx "Icon=audio.varnel.tavro" "$entry" || fail "the menu entry names another icon"

"$cmake_command" -DTAVRO_PREFIX="$prefix" -P "$source_tree/cmake/Uninstall.cmake" > "$work/uninstall.log" \
    || { cat "$work/uninstall.log"; fail "uninstall from $prefix failed"; }

left="$(cd "$prefix" && find . -mindepth 1 | sort)"
# The other plug-in's file and its folders, as find lists them.
expected_left="$(path="$foreign"; while [ "$path" != "$prefix" ]; do echo ".${path#"$prefix"}"; path="$(dirname "$path")"; done | sort)"
[ "$left" = "$expected_left" ] || fail "after uninstalling, $prefix holds:
$left
instead of:
$expected_left"
echo "ok: $layout layout installed, found by lv2info, the VST3 scanner and desktop-file-validate, uninstalled"
