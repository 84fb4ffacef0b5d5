# Sourced by run-app.sh and install.sh: their common options, the one line that says what they
# do, the build with its compiler output kept in a log, and the way they report a failure.

jobs="$(nproc)"
verbose=0

# Takes a common option from the start of the arguments and sets `taken` to the number of
# arguments it used, 0 when the first is not a common option.
common_option() {
    taken=0
    local n=""
    case "$1" in
        -j|--jobs) n="${2:-}"; taken=2 ;;
        -j*) n="${1#-j}"; taken=1 ;;
        --jobs=*) n="${1#--jobs=}"; taken=1 ;;
        -v|--verbose) verbose=1; taken=1; return ;;
        *) return ;;
    esac
    [[ "$n" =~ ^[1-9][0-9]{0,3}$ ]] || { echo "$1 needs a number of jobs from 1 to 9999" >&2; exit 2; }
    jobs="$n"
}

# Runs a command with its output in the log, or on the terminal with --verbose. On failure the
# end of the log is shown with its path.
logged() { # log, command...
    local log="$1"
    shift
    if [ "$verbose" -eq 1 ]; then
        "$@" 2>&1 | tee -a "$log"
        return "${PIPESTATUS[0]}"
    fi
    if ! "$@" >> "$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "failed: the whole output is in $log" >&2
        return 1
    fi
}
