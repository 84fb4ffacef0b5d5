// The phrase, or the bank's chain, as a Standard MIDI File: format 0, one track, 960 ticks per
// quarter note, channel 1, one pass from tick 0 with the live sequencer's timing, swing, gate,
// slide and velocity rules.
//
// Threads: works only on the record it is given; any non-audio thread.
#pragma once

#include "PatternBank.h"

#include <juce_core/juce_core.h>

namespace vn
{

// Writes `melody` to `file` through a temporary file beside it. False for an invalid phrase
// (no file is touched) or a failed write or replacement (an existing file stays as it was).
bool writeMelodyMidi (const Melody& melody, const juce::File& file);

// Writes the chain of `bank` once through: each entry's pattern `repeats` times, entry after
// entry, at the places chainPlaceAt gives. The file has one tempo, that of the first entry's
// pattern, at which the chain starts when it plays at its own tempi. False, touching no file,
// for an invalid bank or an empty chain, and as writeMelodyMidi for a failed write.
bool writeChainMidi (const PatternBank& bank, const juce::File& file);

} // namespace vn
