#!/usr/bin/env bash
# Builds TAVRO in Release and installs the VST3, LV2 and CLAP plug-ins and the stand-alone app
# with its menu entry and icon:
#   as a user:            ~/.vst3, ~/.lv2, ~/.clap, ~/.local/bin/tavro, ~/.local/share
#   as root or --prefix:  <prefix>/lib/vst3, lib/lv2, lib/clap, bin/tavro, share (/usr/local by default)
# --uninstall removes what the installs into that place put there and that is still as they left it.
# Usage: scripts/install.sh [--prefix DIR] [--uninstall]
set -euo pipefail

prefix=""
uninstall=0
while [ $# -gt 0 ]; do
    case "$1" in
        --prefix) prefix="$2"; shift 2 ;;
        --uninstall) uninstall=1; shift ;;
        *) echo "usage: scripts/install.sh [--prefix DIR] [--uninstall]" >&2; exit 2 ;;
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

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ "$uninstall" -eq 1 ]; then
    exec cmake -DTAVRO_PREFIX="$prefix" -P cmake/Uninstall.cmake
fi

bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF -DTAVRO_BENCHMARKS=OFF
cmake --build build-release -j "$(nproc)"
cmake --install build-release --prefix "$prefix"
