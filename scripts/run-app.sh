#!/usr/bin/env bash
# Sets up the machine, builds the stand-alone app and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target Tavro_Standalone -j "$(nproc)"
exec "build/Tavro_artefacts/RelWithDebInfo/Standalone/Varnel TAVRO" "$@"
