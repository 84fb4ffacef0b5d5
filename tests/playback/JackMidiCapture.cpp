// A JACK client that records the MIDI arriving at its input port together with the transport
// position of every message, so that the end-to-end check can compare note times with the
// host's own timeline (the transport frame), which is what the plug-in follows.
//
// It also records its audio input from the first rolling cycle on, every cycle after that
// contiguously, into <output file>.f32 (raw 32-bit floats), and notes the transport frame of the
// first sample as "audio <frame>" in the output file.
//
// Usage: tavro_jack_midi_capture <client name> <output file>
// Runs until SIGINT or SIGTERM, writing (within a few milliseconds, line by line) one line per
// transport change and per message:
//   rolling <frame> <bpm> <quarter notes>   the transport started rolling, changed tempo or
//                              jumped while rolling; the host's bar and beat as quarter notes
//   stopped <frame>            the transport stopped
//   <frame> <offset> <hex bytes...>   a message at transport frame <frame> + <offset>
#include "JackStopSignals.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

struct Entry
{
    bool isMessage;
    bool rolling;
    jack_nframes_t frame;
    jack_nframes_t offset;
    double bpm;
    double quarterNotes;
    std::size_t size;
    unsigned char bytes[4];
};

constexpr std::size_t capacity = 200000;
constexpr std::size_t audioCapacity = 48000 * 30;

// Filled by the process callback only; read after the client is deactivated.
std::vector<Entry> entries;
std::atomic<std::size_t> entryCount { 0 };
// Filled by the process callback only; read after the client is deactivated.
std::vector<float> audio;
std::size_t audioCount = 0;
bool audioStarted = false;
jack_nframes_t audioStartFrame = 0;
jack_port_t* audioInput = nullptr;
jack_port_t* input = nullptr;
jack_client_t* client = nullptr;
bool wasRolling = false;
double lastBpm = 0.0;
jack_nframes_t expectedFrame = 0;

void record (const Entry& e)
{
    const auto index = entryCount.load (std::memory_order_relaxed);
    if (index < capacity)
    {
        entries[index] = e;
        entryCount.store (index + 1, std::memory_order_release);
    }
}

double quarterNotesOf (const jack_position_t& position)
{
    if ((position.valid & JackPositionBBT) == 0)
        return 0.0;
    const double beats = (position.bar - 1) * (double) position.beats_per_bar + (position.beat - 1)
                         + position.tick / position.ticks_per_beat;
    return beats * 4.0 / position.beat_type;
}

int process (jack_nframes_t numFrames, void*)
{
    jack_position_t position;
    const bool rolling = jack_transport_query (client, &position) == JackTransportRolling;
    const double bpm = (position.valid & JackPositionBBT) != 0 ? position.beats_per_minute : 0.0;

    if (rolling != wasRolling || (rolling && (bpm != lastBpm || position.frame != expectedFrame)))
        record ({ false, rolling, position.frame, 0, bpm, quarterNotesOf (position), 0, {} });
    wasRolling = rolling;
    lastBpm = bpm;
    expectedFrame = position.frame + (rolling ? numFrames : 0);

    if (rolling && ! audioStarted)
    {
        audioStarted = true;
        audioStartFrame = position.frame;
    }
    const auto* samples = static_cast<const float*> (jack_port_get_buffer (audioInput, numFrames));
    for (jack_nframes_t i = 0; audioStarted && i < numFrames && audioCount < audioCapacity; ++i)
        audio[audioCount++] = samples[i];

    void* buffer = jack_port_get_buffer (input, numFrames);
    const auto count = jack_midi_get_event_count (buffer);
    for (jack_nframes_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event;
        if (jack_midi_event_get (&event, buffer, i) != 0)
            continue;
        Entry e { true, rolling, position.frame, event.time, bpm, 0.0, event.size, {} };
        for (std::size_t b = 0; b < event.size && b < sizeof (e.bytes); ++b)
            e.bytes[b] = event.buffer[b];
        record (e);
    }
    return 0;
}


void writeEntry (std::FILE* out, const Entry& e)
{
    if (! e.isMessage)
    {
        if (e.rolling)
            std::fprintf (out, "rolling %u %.6f %.9f\n", e.frame, e.bpm, e.quarterNotes);
        else
            std::fprintf (out, "stopped %u\n", e.frame);
        return;
    }

    std::fprintf (out, "%u %u", e.frame, e.offset);
    for (std::size_t b = 0; b < e.size; ++b)
        std::fprintf (out, " %02x", b < sizeof (e.bytes) ? e.bytes[b] : 0xff);
    std::fprintf (out, "\n");
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <client name> <output file>\n", argv[0]);
        return 2;
    }

    entries.resize (capacity);
    audio.resize (audioCapacity);
    std::FILE* out = std::fopen (argv[2], "w");
    if (out == nullptr)
        return 1;

    client = jackStop::openClient (argv[1]);
    if (client == nullptr)
        return 1;

    input = jack_port_register (client, "input", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    audioInput = jack_port_register (client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (input == nullptr || audioInput == nullptr || jack_set_process_callback (client, process, nullptr) != 0 || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "could not start the capture client\n");
        return 1;
    }

    jackStop::takeStopSignals();

    std::size_t written = 0;
    const auto writeNewEntries = [&]
    {
        for (const auto count = entryCount.load (std::memory_order_acquire); written < count; ++written)
            writeEntry (out, entries[written]);
        std::fflush (out);
    };

    while (jackStop::stopRequested == 0)
    {
        writeNewEntries();
        usleep (5000);
    }

    jack_deactivate (client);
    jack_client_close (client);
    writeNewEntries();
    if (audioStarted)
        std::fprintf (out, "audio %u\n", audioStartFrame);

    const std::string audioPath = std::string (argv[2]) + ".f32";
    std::FILE* audioOut = std::fopen (audioPath.c_str(), "wb");
    const bool audioWritten = audioOut != nullptr && std::fwrite (audio.data(), sizeof (float), audioCount, audioOut) == audioCount
                              && std::fclose (audioOut) == 0;
    return std::fclose (out) == 0 && audioWritten ? 0 : 1;
}
