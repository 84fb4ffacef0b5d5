#!/usr/bin/env bash
# Installs every Debian package that building, running and testing TAVRO needs.
# Idempotent: does nothing when everything is present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev
    libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev libxdamage-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xdotool imagemagick x11-utils fonts-dejavu-core tesseract-ocr tesseract-ocr-eng
    jackd2 jalv lilv-utils liblilv-dev ladspa-sdk libasound2-plugins
    midicsv python3-mido
    ardour desktop-file-utils
)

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
