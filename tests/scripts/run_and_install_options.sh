#!/usr/bin/env bash
# Runs copies of scripts/run-app.sh and scripts/install.sh with stand-ins for dpkg-query, apt-get
# and cmake first on the PATH, and checks what a producer relies on:
#   - they ask the package manager for building and running packages only, never for a test tool,
#     a second DAW or an audio server; scripts/setup.sh without options still lists everything;
#   - -j N / --jobs N reaches the build, and a bad job count stops them before anything runs;
#   - the build's output stays in the log unless --verbose, and install.sh ends with where the
#     plug-ins went; --prefix and --uninstall still work.
# Usage: run_and_install_options.sh <source tree>
set -euo pipefail

source_tree="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The scripts find the tree from their own folder; a copy keeps their logs out of the sources.
mkdir -p "$work/tree" "$work/bin"
cp -r "$source_tree/scripts" "$work/tree/"
tree="$work/tree"

# Packages named here count as installed when $work/installed says "all".
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
[ "$(cat "$STUB_DIR/installed")" = all ] && echo "install ok installed"
exit 0
STUB
# apt-get records what it is asked to install, and fails, which stops the script there.
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
[ "$1" = install ] && printf '%s\n' "$@" >> "$STUB_DIR/asked"
[ "$1" = update ]
STUB
# cmake records its arguments, prints a compiler's line, and lists an install's files.
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >> "$STUB_DIR/cmake-calls"
echo "[1/2] Building CXX object compiler-line"
if [ "$1" = --install ]; then
    echo "-- Installing: $4/lib/vst3/Varnel TAVRO.vst3/Contents/x86_64-linux/Varnel TAVRO.so"
    echo "-- Installing: $4/lib/vst3/Varnel TAVRO.vst3/Contents/Resources/moduleinfo.json"
    echo "-- Installing: $4/bin/tavro"
fi
STUB
chmod +x "$work/bin/"*
export STUB_DIR="$work" PATH="$work/bin:$PATH"

reset_stubs() { # installed: none|all
    echo "$1" > "$work/installed"
    rm -f "$work/asked" "$work/cmake-calls"
}

test_only=(ardour clang libclang-rt-14-dev tesseract-ocr jackd2 libjack-jackd2-dev jalv xvfb xdotool libgtest-dev libbenchmark-dev python3-mido)

# Only building and running packages are asked for.
for script in run-app.sh install.sh; do
    reset_stubs none
    if bash "$tree/scripts/$script" > "$work/out" 2>&1; then fail "$script went on after apt-get failed"; fi
    [ -s "$work/asked" ] || fail "$script asked for no package: $(cat "$work/out")"
    grep -qx juce-modules-source "$work/asked" || fail "$script did not ask for the framework"
    for p in "${test_only[@]}"; do
        ! grep -qx "$p" "$work/asked" || fail "$script asked for the test-only package $p"
    done
    [ ! -e "$work/cmake-calls" ] || fail "$script built without its packages"
done
everything="$(bash "$tree/scripts/setup.sh" --list)"
for p in "${test_only[@]}" juce-modules-source; do
    grep -qx "$p" <<< "$everything" || fail "setup.sh without options does not list $p for the tests"
done

# A bad job count stops before anything is installed or built.
for bad in "-j 0" "-j x" "--jobs" "--jobs=-3" "-j"; do
    for script in run-app.sh install.sh; do
        reset_stubs none
        # shellcheck disable=SC2086 # the options are words
        if bash "$tree/scripts/$script" $bad > "$work/out" 2>&1; then fail "$script accepted $bad"; fi
        [ ! -e "$work/asked" ] && [ ! -e "$work/cmake-calls" ] || fail "$script $bad went on"
    done
done

# The job count reaches the build; the output stays in the log, shown only with --verbose.
prefix="$work/prefix with space"
for jobs_option in "-j 5" "--jobs 5" "-j5" "--jobs=5"; do
    reset_stubs all
    # shellcheck disable=SC2086
    bash "$tree/scripts/install.sh" $jobs_option --prefix "$prefix" > "$work/out" 2>&1 || fail "install.sh $jobs_option failed: $(cat "$work/out")"
    grep -q -- "--build build-release -j 5" "$work/cmake-calls" || fail "install.sh $jobs_option: $(cat "$work/cmake-calls")"
done
[ "$(head -n 1 "$work/out")" != "" ] && head -n 1 "$work/out" | grep -q "^install: .*minutes" \
    || fail "install.sh does not start by saying what it does and how long it takes: $(head -n 1 "$work/out")"
! grep -q compiler-line "$work/out" || fail "install.sh showed the compiler's output without --verbose"
grep -q compiler-line "$tree/build-release.log" || fail "install.sh kept no compiler output in build-release.log"
grep -qx "  $prefix/lib/vst3/Varnel TAVRO.vst3" "$work/out" && grep -qx "  $prefix/bin/tavro" "$work/out" \
    || fail "install.sh does not end with where the files went: $(cat "$work/out")"
grep -q -- "--install build-release --prefix $prefix" "$work/cmake-calls" || fail "--prefix did not reach the install"

reset_stubs all
bash "$tree/scripts/install.sh" --verbose -j 2 --prefix "$prefix" > "$work/out" 2>&1 || fail "install.sh --verbose failed"
grep -q compiler-line "$work/out" || fail "install.sh --verbose hid the compiler's output"

# run-app.sh passes what is not its own option to the app, after building it with the jobs asked.
reset_stubs all
app_folder="$tree/build-app/Tavro_artefacts/RelWithDebInfo/Standalone"
mkdir -p "$app_folder"
printf '#!/usr/bin/env bash\necho "app arguments: $*"\n' > "$app_folder/Varnel TAVRO"
chmod +x "$app_folder/Varnel TAVRO"
bash "$tree/scripts/run-app.sh" --jobs 3 --some-app-option -- -j 9 > "$work/out" 2>&1 || fail "run-app.sh failed: $(cat "$work/out")"
grep -q -- "--build build-app --target Tavro_Standalone -j 3" "$work/cmake-calls" || fail "run-app.sh: $(cat "$work/cmake-calls")"
grep -qx "app arguments: --some-app-option -j 9" "$work/out" || fail "run-app.sh: $(cat "$work/out")"
! grep -q compiler-line "$work/out" || fail "run-app.sh showed the compiler's output without --verbose"
head -n 1 "$work/out" | grep -q "^run-app: .*minutes" || fail "run-app.sh does not start by saying what it does"

# --uninstall still goes to the uninstall script, with the prefix.
reset_stubs all
bash "$tree/scripts/install.sh" --uninstall --prefix "$prefix" > "$work/out" 2>&1 || fail "install.sh --uninstall failed"
grep -q -- "-DTAVRO_PREFIX=$prefix -P cmake/Uninstall.cmake" "$work/cmake-calls" || fail "--uninstall: $(cat "$work/cmake-calls")"

echo "ok: run-app.sh and install.sh options, package sets and output"
