#!/usr/bin/env bash
# Plays the built LV2 plug-in in jalv under a JACK server of its own (dummy driver, so no
# hardware and no other clients), with a timebase master that keeps bar and beat running on as
# a DAW does, captures the plug-in's MIDI output with the transport frame of every message and
# the host's bar and beat at every start, tempo change and jump, and hands the capture to the
# checker. The transport, not the wall clock, is the host's timeline: a late cycle of the dummy
# driver moves the transport, and the plug-in rightly follows it. The server runs
# synchronously, so that a client late under load delays the cycle instead of losing it.
#
# Scenarios:
#   stops        the host plays at one tempo and stops; then it plays at the slowest tempo the
#                plug-in follows and stops while a note sounds, so that the stop has a note to end
#   tempo <BPM>  the host plays at 128 BPM and changes to <BPM> while playing
#   relocate     the host plays and is located elsewhere twice while playing
#   tone <label> jalv sets "Preview tone" to the value that the bundle gives the label, the host
#                plays slowly, and the preview audio must have that tone
#   meters <cycle> in cycles of <cycle> frames, the host plays from the start at 140 BPM in 3/4,
#                5/4, 6/8, 7/8, 12/8 and 4/4 in turn, stopping between them
#   state <text> jalv loads a saved state whose state text (base64 as the framework's wrapper
#                stores it) is <text>; an unreadable one leaves the plug-in at its defaults, so
#                the host plays at 128 BPM and the default phrase must come out
#
# Usage: jalv_end_to_end.sh <LV2 bundle folder> <plug-in URI> <phrase printer> <capture client>
#                           <timebase master> <checker> <scenario...>
set -euo pipefail

bundle="$1"
uri="$2"
print_phrase="$3"
capture="$4"
timebase="$5"
checker="$6"
shift 6
scenario=("$@")

rate=48000

source "$(dirname "$0")/jack_support.sh"
prepare_jack_run e2e "$bundle"

# A message line reads: frame offset status note velocity (hex bytes). At 20 BPM a note-on has
# its gate (0.49 s) ahead of it, time enough for the stop to arrive.
a_note_sounds() {
    tail -n 1 "$work/capture.txt" | awk '$3 ~ /^9/ && $5 != "00" { found = 1 } END { exit ! found }'
}

"$print_phrase" > "$work/phrase.txt" || fail "could not print the default phrase"

cycle=256
[ "${scenario[0]}" = meters ] && cycle="${scenario[1]}"
start_jack_server "$cycle"

# The value of a scale point, as the bundle describes it to hosts.
scale_point_value() {
    awk -v label="rdfs:label \"$1\" ;" 'index($0, label) { getline; print $2; exit }' "$bundle/dsp.ttl"
}
# jalv's console applies a value to a plug-in parameter (as opposed to a control port) only when
# asked to show the plug-in's editor (-s); without a display it shows none and carries on.
unset DISPLAY
controls=()
if [ "${scenario[0]}" = state ]; then
    mkdir "$work/state"
    cat > "$work/state/manifest.ttl" << TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<state.ttl>
	a pset:Preset ;
	lv2:appliesTo <$uri> ;
	rdfs:seeAlso <state.ttl> .
TTL
    cat > "$work/state/state.ttl" << TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<>
	a pset:Preset ;
	lv2:appliesTo <$uri> ;
	state:state [
		<$uri:StateString> "${scenario[1]}"
	] .
TTL
    controls=(-l "$work/state")
fi
if [ "${scenario[0]}" = tone ]; then
    value="$(scale_point_value "${scenario[1]}")"
    [ -n "$value" ] || fail "no scale point labelled ${scenario[1]}"
    controls=(-s -c "tavro_tone=$value")
fi

jalv -i -x -n tavro "${controls[@]}" "$uri" < /dev/null > "$work/jalv.log" 2>&1 &
pids+=($!)
wait_until 20 port_exists "tavro:out" || fail "jalv did not load $uri from $LV2_PATH"

"$capture" capture "$work/capture.txt" 2> "$work/capture.log" &
pids+=($!)
wait_until 10 port_exists "capture:input" || fail "the capture client did not start"
jack_connect "tavro:out" "capture:input" || fail "could not connect the plug-in's MIDI output"
jack_connect "tavro:audio_out_1" "capture:audio" || fail "could not connect the plug-in's audio output"

start_timebase_master "$timebase"

demands=()
case "${scenario[0]}" in
    stops)
        transport tempo 150
        transport play
        sleep 3.5
        transport stop
        sleep 0.5
        transport tempo 20
        transport play
        wait_until 10 a_note_sounds || fail "no note in the second phase"
        transport stop
        demands=(stop-ends-a-note)
        ;;
    tempo)
        transport tempo 128
        transport play
        sleep 2.5
        transport tempo "${scenario[1]}"
        sleep 3
        transport stop
        ;;
    relocate)
        # At 128 BPM both targets fall inside the gate of a step with a note (steps 4 and 44),
        # so the plug-in must chase that note at the target.
        transport tempo 128
        transport play
        sleep 2
        transport locate 24000
        sleep 2
        transport locate 250000
        sleep 1.5
        transport stop
        demands=(chases)
        ;;
    meters)
        transport tempo 140
        for meter in "3 4" "5 4" "6 8" "7 8" "12 8" "4 4"; do
            transport meter $meter
            transport locate 0
            transport play
            sleep 1.5
            transport stop
            sleep 0.3
        done
        ;;
    state)
        transport tempo 128
        transport play
        sleep 2.5
        transport stop
        ;;
    tone)
        transport tempo 20
        transport play
        sleep 4
        transport stop
        ;;
    *)
        fail "unknown scenario ${scenario[*]}"
        ;;
esac
sleep 0.5

# The capture is complete once its client has stopped.
stop_process "${pids[2]}"
/usr/bin/python3 "$checker" "$work/capture.txt" "$work/phrase.txt" "$rate" "${demands[@]}"
if [ "${scenario[0]}" = tone ]; then
    /usr/bin/python3 "$(dirname "$checker")/check_tone.py" "$work/capture.txt" "$rate" "${scenario[1]}"
fi
