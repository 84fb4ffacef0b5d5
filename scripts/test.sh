#!/usr/bin/env bash
# Sets up the machine, builds TAVRO and runs every test:
#   1. the main tree (g++): library, stand-alone app, VST3, LV2, CLAP, unit, editor, host, install and
#      end-to-end tests;
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer tree (clang): library, unit tests and fuzzers;
#   3. a ThreadSanitizer tree (g++): library and unit tests, including the audio/message thread stress test.
# Usage: scripts/test.sh [--quick]   (--quick runs only the main tree)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
quick=0
[ "${1:-}" = "--quick" ] && quick=1

bash scripts/setup.sh

jobs="$(nproc)"
export CTEST_OUTPUT_ON_FAILURE=1

# One virtual display for every test that opens a window; end-to-end scripts start their own.
source scripts/xvfb.sh
start_xvfb
trap stop_xvfb EXIT

configure() { # tree, then extra cmake arguments
    local tree="$1"; shift
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$tree.configure.log" 2>&1 \
        || { cat "$tree.configure.log"; exit 1; }
}

configure build
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --timeout 600

if [ "$quick" -eq 1 ]; then
    exit 0
fi

configure build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVRO_SANITIZE=address,undefined -DTAVRO_PLUGIN_FORMATS=OFF -DTAVRO_BENCHMARKS=OFF -DTAVRO_FUZZERS=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --timeout 900

configure build-tsan -DTAVRO_SANITIZE=thread -DTAVRO_PLUGIN_FORMATS=OFF -DTAVRO_BENCHMARKS=OFF
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan -j "$jobs" --timeout 900
