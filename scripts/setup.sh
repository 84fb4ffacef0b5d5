#!/usr/bin/env bash
# Installs the Debian packages that TAVRO needs. Idempotent: does nothing when everything is present.
#   scripts/setup.sh           everything: building, running and testing (scripts/test.sh, CI)
#   scripts/setup.sh --build   building and running only (scripts/run-app.sh, scripts/install.sh):
#                              no test tools, no second DAW, no audio server beside the user's own
#   --list                     prints the packages of that set, one a line, and installs nothing
set -euo pipefail

# Compiler, build tools, the framework with the libraries it builds against, and a font for the
# editor's texts.
build_packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source libasound2-dev libfreetype-dev libx11-dev
    libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev libxdamage-dev
    fonts-dejavu-core
)

# Test frameworks, the sanitizers' compiler, a virtual display with its drivers and readers,
# real hosts (Ardour, jalv under a JACK server) and the tools that check what they produce.
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xdotool imagemagick x11-utils tesseract-ocr tesseract-ocr-eng
    jackd2 libjack-jackd2-dev jalv lilv-utils liblilv-dev ladspa-sdk libasound2-plugins
    midicsv python3-mido
    ardour desktop-file-utils
)

usage() { echo "usage: scripts/setup.sh [--build] [--list]" >&2; exit 2; }

packages=("${build_packages[@]}" "${test_packages[@]}")
list=0
while [ $# -gt 0 ]; do
    case "$1" in
        --build) packages=("${build_packages[@]}"); shift ;;
        --list) list=1; shift ;;
        *) usage ;;
    esac
done

if [ "$list" -eq 1 ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -q
    $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
