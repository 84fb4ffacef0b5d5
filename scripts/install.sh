#!/usr/bin/env bash
# Installs the packages that building needs, builds TAVRO in Release and installs the VST3, LV2
# and CLAP plug-ins and the stand-alone app with its menu entry and icon:
#   as a user:            ~/.vst3, ~/.lv2, ~/.clap, ~/.local/bin/tavro, ~/.local/share
#   as root or --prefix:  <prefix>/lib/vst3, lib/lv2, lib/clap, bin/tavro, share (/usr/local by default)
#   --uninstall           removes what the installs into that place put there and that is still as they left it
#   -j N, --jobs N        compile with N jobs (default: one per processor)
#   -v, --verbose         show the compiler's output instead of keeping it in build-release.log
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/build-steps.sh"

usage() {
    sed -n '2,9s/^# \{0,1\}//p' "$0"
    echo "usage: scripts/install.sh [--prefix DIR] [--uninstall] [-j N] [--verbose]"
}

prefix=""
uninstall=0
while [ $# -gt 0 ]; do
    common_option "$@"
    if [ "$taken" -gt 0 ]; then
        shift "$taken"
        continue
    fi
    case "$1" in
        --prefix)
            [ $# -ge 2 ] && [ -n "$2" ] || { usage >&2; exit 2; }
            prefix="$2"; shift 2 ;;
        --uninstall) uninstall=1; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
if [ -z "$prefix" ]; then
    if [ "$(id -u)" -eq 0 ]; then prefix=/usr/local; else prefix="$HOME"; fi
fi
# A relative prefix names a folder from where this was called, not from the source tree.
case "$prefix" in
    /*) ;;
    *) prefix="$PWD/$prefix" ;;
esac

cd "$root"

if [ "$uninstall" -eq 1 ]; then
    exec cmake -DTAVRO_PREFIX="$prefix" -P cmake/Uninstall.cmake
fi

tree=build-release
log="$root/$tree.log"
: > "$log"

echo "install: building the plug-ins and the app in $tree with $jobs jobs, then installing into $prefix: about 5 minutes the first time with 3 or 4 jobs, seconds after a change (output in $tree.log)"
bash scripts/setup.sh --build
logged "$log" cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF -DTAVRO_BENCHMARKS=OFF
logged "$log" cmake --build "$tree" -j "$jobs"
logged "$log" cmake --install "$tree" --prefix "$prefix"

# What went where, from the install's own lines: each bundle once, the app and its menu entry.
echo "install: installed"
sed -n 's/^-- Installing: //p' "$log" | sed -E 's#(\.(vst3|lv2|clap))/.*#\1#' | sort -u | sed 's/^/  /'
echo "install: rescan plug-ins in your host; to remove them: scripts/install.sh --uninstall${prefix:+ --prefix \"$prefix\"}"
