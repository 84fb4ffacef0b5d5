#!/usr/bin/env bash
# Installs the packages that building needs, builds the stand-alone app and starts it; arguments
# that are not options here (and all after "--") go to the app.
#   -j N, --jobs N   compile with N jobs (default: one per processor)
#   -v, --verbose    show the compiler's output instead of keeping it in build-app.log
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/build-steps.sh"

usage() {
    sed -n '2,6s/^# \{0,1\}//p' "$0"
    echo "usage: scripts/run-app.sh [-j N] [--verbose] [--] [app arguments...]"
}

app_arguments=()
while [ $# -gt 0 ]; do
    common_option "$@"
    if [ "$taken" -gt 0 ]; then
        shift "$taken"
        continue
    fi
    case "$1" in
        -h|--help) usage; exit 0 ;;
        --) shift; app_arguments+=("$@"); break ;;
        *) app_arguments+=("$1"); shift ;;
    esac
done

cd "$root"
tree=build-app
log="$root/$tree.log"
app="$root/$tree/Tavro_artefacts/RelWithDebInfo/Standalone/Varnel TAVRO"
: > "$log"

echo "run-app: building the stand-alone app in $tree with $jobs jobs: about 4 minutes the first time with 3 or 4 jobs, seconds after a change (output in $tree.log)"
bash scripts/setup.sh --build
# The tests' and benchmarks' libraries are not needed to run the app, and not installed for it.
logged "$log" cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=OFF -DTAVRO_BENCHMARKS=OFF
logged "$log" cmake --build "$tree" --target Tavro_Standalone -j "$jobs"

echo "run-app: starting $app"
exec "$app" "${app_arguments[@]}"
