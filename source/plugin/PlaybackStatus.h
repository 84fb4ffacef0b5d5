// What the audio thread reports about playback after each block, for the window to show.
#pragma once

#include "MidiInput.h"

#include <atomic>
#include <cstdint>

namespace tavro
{

struct PlaybackStatus
{
    bool playing = false;
    // PLAY or STOP in the editor overrides the host's transport until the host starts or stops.
    bool localOverride = false;
    // Following the host's transport and tempo.
    bool following = false;
    double tempo = 145.0;
    // In quarter notes; -1 while not playing.
    double phrasePosition = -1.0;
    // The key played in that sets the live shift (noKey while none does, and in mode Off) and the
    // shift: semitones, or scale degrees in mode Follow scale.
    int32_t inputKey = HeldKeys::noKey;
    int32_t inputShift = 0;
    // The pattern that plays, chained or not, and the one a switch waits for at the next bar
    // line (noPattern while none waits).
    int32_t playingPattern = 0;
    int32_t pendingPattern = noPattern;
    // While the chain plays: its entry and the pass through that entry's repeats, both from 0;
    // noPattern otherwise.
    int32_t chainEntry = noPattern;
    int32_t chainPass = 0;

    static constexpr int32_t noPattern = -1;
};

// The published status, one lock-free atomic a field: publishing stores, reading loads, and
// neither waits. The fields are independent, so a reader may see values of two different blocks;
// the window shows each field on its own and the next poll shows them all of one block.
// Writers: the audio thread once per block (publish), and prepareToPlay, releaseResources and a
// state restore, which mark playback stopped while no block reports. Readers: any thread (the
// editor's poll, the MIDI export).
class PublishedPlaybackStatus
{
public:
    void publish (const PlaybackStatus& status) noexcept
    {
        playing.store (status.playing);
        localOverride.store (status.localOverride);
        following.store (status.following);
        tempo.store (status.tempo);
        phrasePosition.store (status.phrasePosition);
        inputKey.store (status.inputKey);
        inputShift.store (status.inputShift);
        playingPattern.store (status.playingPattern);
        pendingPattern.store (status.pendingPattern);
        chainEntry.store (status.chainEntry);
        chainPass.store (status.chainPass);
    }

    // Until the next block reports: not playing, and when `overrideEnds` without a local override.
    void markStopped (bool overrideEnds) noexcept
    {
        playing.store (false);
        if (overrideEnds)
            localOverride.store (false);
    }

    PlaybackStatus read() const noexcept
    {
        return { playing.load(),  localOverride.load(), following.load(), tempo.load(),
                 phrasePosition.load(), inputKey.load(), inputShift.load(), playingPattern.load(),
                 pendingPattern.load(), chainEntry.load(), chainPass.load() };
    }

private:
    std::atomic<bool> playing { false };
    std::atomic<bool> localOverride { false };
    std::atomic<bool> following { false };
    std::atomic<double> tempo { PlaybackStatus {}.tempo };
    std::atomic<double> phrasePosition { PlaybackStatus {}.phrasePosition };
    std::atomic<int32_t> inputKey { PlaybackStatus {}.inputKey };
    std::atomic<int32_t> inputShift { PlaybackStatus {}.inputShift };
    std::atomic<int32_t> playingPattern { PlaybackStatus {}.playingPattern };
    std::atomic<int32_t> pendingPattern { PlaybackStatus {}.pendingPattern };
    std::atomic<int32_t> chainEntry { PlaybackStatus {}.chainEntry };
    std::atomic<int32_t> chainPass { PlaybackStatus {}.chainPass };

    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free);
};

} // namespace tavro
