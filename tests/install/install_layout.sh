#!/usr/bin/env bash
# Installs the built tree with its install rules into a fresh folder and checks it the way a
# producer's system finds it: the LV2 plug-in through lilv's default search path of that home,
# the VST3 bundle through Ardour's scanner at its installed path, the menu entry through
# desktop-file-validate. Then uninstalls and checks that exactly the installed files and the
# folders they alone occupied are gone, while a file of another plug-in stays.
#
# Layouts: "home" installs into a temporary HOME (prefix = HOME), "system" into a temporary
# prefix with a space in its name. "cases" runs the table of hostile and unlucky prefixes below
# instead, each in a fresh system-layout prefix.
# Usage: install_layout.sh <home|system|cases> <cmake> <build tree> <source tree> <LV2 URI> <VST3 scanner>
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

# Installing and uninstalling with their output kept aside, shown when a case fails.
install_into() {
    "$cmake_command" --install "$build_tree" --prefix "$1" > "$work/install.log" 2>&1
}
uninstall_from() {
    "$cmake_command" -DTAVRO_PREFIX="$1" -P "$source_tree/cmake/Uninstall.cmake" > "$work/uninstall.log" 2>&1
}
logs() { cat "$work/install.log" "$work/uninstall.log" 2>/dev/null; }

# The table: each case arranges its prefix ($prefix, not yet created, below its own folder $here),
# installs and uninstalls, and checks that nothing outside the prefix or not TAVRO's is touched.
cases=(
    folder_linked_out_of_prefix
    folder_swapped_after_resolving
    install_failing_part_way
    relative_prefix
    doubled_separator_in_prefix
    foreign_file_at_install_path
    installed_file_changed
    record_of_earlier_version
)

# A folder inside the prefix replaced by a link to a copy elsewhere: the copy outside survives.
case_folder_linked_out_of_prefix() {
    install_into "$prefix" || { logs; fail "install failed"; }
    mv "$prefix/lib/lv2" "$here/elsewhere"
    ln -s "$here/elsewhere" "$prefix/lib/lv2"
    uninstall_from "$prefix"
    [ -f "$here/elsewhere/Varnel TAVRO.lv2/manifest.ttl" ] || { logs; fail "uninstall removed a file outside the prefix through a link"; }
    [ ! -e "$prefix/bin/tavro" ] || { logs; fail "uninstall left the app"; }
}

# A folder swapped for a link to elsewhere after the uninstall resolved it: the removal, made from
# inside the folder that was resolved, does not follow the link.
case_folder_swapped_after_resolving() {
    mkdir -p "$prefix" "$here/elsewhere"
    echo "kept" > "$here/elsewhere/file"
    ln -s "$here/elsewhere" "$prefix/folder"
    sum="$(sha256sum < "$here/elsewhere/file")"
    sh "$source_tree/cmake/RemoveInFolder.sh" file "$prefix/folder" file "${sum%% *}"
    [ -f "$here/elsewhere/file" ] || fail "the removal followed a link in place of a resolved folder"
}

# A file where the menu entry's folder belongs: the install stops after the plug-ins and the app;
# uninstalling then removes them.
case_install_failing_part_way() {
    mkdir -p "$prefix/share"
    echo "not a folder" > "$prefix/share/applications"
    ! install_into "$prefix" || { logs; fail "install succeeded over a file in the way"; }
    [ -f "$prefix/bin/tavro" ] || { logs; fail "the install did not get as far as the app"; }
    uninstall_from "$prefix" || { logs; fail "uninstall after a failed install failed"; }
    left="$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')"
    [ "$left" = "./share ./share/applications " ] || { logs; fail "after uninstalling, the prefix holds $left"; }
}

# A prefix given relative to the caller's folder: the menu entry starts the app by its absolute
# path, and uninstalling through the install script finds the same folder.
case_relative_prefix() {
    (cd "$here" && install_into "prefix") || { logs; fail "install failed"; }
    entry="$prefix/share/applications/audio.varnel.tavro.desktop"
    grep -qxF "Exec=\"$prefix/bin/tavro\"" "$entry" || { cat "$entry"; fail "the menu entry does not start $prefix/bin/tavro"; }
    (cd "$here" && bash "$source_tree/scripts/install.sh" --uninstall --prefix "prefix" > "$work/uninstall.log" 2>&1) \
        || { logs; fail "uninstall from a relative prefix failed"; }
    [ -z "$(ls -A "$prefix")" ] || { ls -AR "$prefix"; fail "uninstall left files"; }
}

# "//" inside the prefix: the prefix and the folders above it stay, however empty.
case_doubled_separator_in_prefix() {
    prefix="$here/above/prefix"
    mkdir -p "$here/above"
    install_into "$here/above//prefix/" || { logs; fail "install failed"; }
    uninstall_from "$here/above//prefix/" || { logs; fail "uninstall failed"; }
    [ -d "$prefix" ] || { logs; fail "uninstall removed the prefix or a folder above it"; }
    [ -z "$(ls -A "$prefix")" ] || { ls -AR "$prefix"; fail "uninstall left files"; }
}

# Another file where TAVRO's CLAP plug-in goes: the install refuses and writes nothing.
case_foreign_file_at_install_path() {
    mkdir -p "$prefix/lib/clap"
    echo "someone else's" > "$prefix/lib/clap/Varnel TAVRO.clap"
    ! install_into "$prefix" || { logs; fail "install replaced a file it did not write"; }
    [ "$(cat "$prefix/lib/clap/Varnel TAVRO.clap")" = "someone else's" ] || fail "the other file changed"
    [ ! -e "$prefix/bin/tavro" ] || { logs; fail "a refused install wrote the app"; }
}

# An installed file changed afterwards: uninstalling leaves it, says so, and removes the rest.
case_installed_file_changed() {
    install_into "$prefix" || { logs; fail "install failed"; }
    echo "changed" >> "$prefix/bin/tavro"
    ! uninstall_from "$prefix" || { logs; fail "uninstall reported success while leaving a changed file"; }
    [ -f "$prefix/bin/tavro" ] || { logs; fail "uninstall removed a file changed since it was installed"; }
    grep -q "Left in place: $prefix/bin/tavro" "$work/uninstall.log" || { logs; fail "uninstall did not name the file it left"; }
    [ ! -e "$prefix/lib/clap/Varnel TAVRO.clap" ] || { logs; fail "uninstall left an unchanged file"; }
}

# A record as earlier versions wrote it (absolute paths, no checksums): uninstalling removes
# nothing it lists; installing again takes those files over, and uninstalling then removes all.
case_record_of_earlier_version() {
    install_into "$prefix" || { logs; fail "install failed"; }
    record="$prefix/share/tavro/install_manifest.txt"
    (cd "$prefix" && find . -type f ! -path ./share/tavro/install_manifest.txt | sed "s|^\.|$prefix|"; echo "$record") > "$here/earlier"
    mv "$here/earlier" "$record"
    ! uninstall_from "$prefix" || { logs; fail "uninstall reported success while leaving unchecked files"; }
    [ -f "$prefix/bin/tavro" ] || { logs; fail "uninstall removed a file without a recorded checksum"; }
    install_into "$prefix" || { logs; fail "installing over an earlier version's files failed"; }
    uninstall_from "$prefix" || { logs; fail "uninstall failed"; }
    [ -z "$(ls -A "$prefix")" ] || { ls -AR "$prefix"; fail "uninstall left files"; }
}

if [ "$layout" = cases ]; then
    failed=()
    for name in "${cases[@]}"; do
        here="$work/$name"
        prefix="$here/prefix"
        mkdir -p "$here"
        if ( "case_$name" ); then echo "ok: $name"; else failed+=("$name"); fi
        rm -f "$work/install.log" "$work/uninstall.log"
    done
    [ ${#failed[@]} -eq 0 ] || fail "cases failed: ${failed[*]}"
    exit 0
fi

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
