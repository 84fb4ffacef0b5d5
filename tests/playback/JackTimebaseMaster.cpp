// A JACK timebase master for the end-to-end tests that behaves as a DAW's transport: a tempo
// map that only grows (a tempo change starts a new tempo at the transport's current frame), so
// bar and beat run on continuously across tempo changes, and a locate while rolling jumps to
// the bar and beat of the tempo map at the new frame. Ticks are fine enough (a million per
// beat) that the bar and beat it reports are exact to well below one frame. Bars and beats
// count the meter's beat unit, and the tempo counts quarter notes per minute whatever the
// meter, as DAWs that are timebase masters report it.
//
// Usage: tavro_jack_timebase <client name>
// Commands on standard input, one per line: "tempo <BPM>", "meter <beats per bar> <beat unit>"
// (the whole timeline's; given while stopped), "play", "stop", "locate <frame>", "wait <frame>".
// It answers each command with "ok" once JACK has taken it (a wait once the transport has
// reached the frame), and gives up the master role and quits at the end of its input. 4/4
// unless a meter is given.
#include <jack/jack.h>
#include <jack/transport.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace
{

struct TempoSegment
{
    jack_nframes_t frame;
    double quarterNotes;
    double bpm;
};

constexpr double ticksPerBeat = 1e6;

// The meter, from the command thread to the timebase callback: beats per bar × 100 + beat unit.
std::atomic<int> meter { 4 * 100 + 4 };

// Written by the timebase callback only (JACK's process thread).
std::array<TempoSegment, 256> tempoMap {};
std::size_t tempoSegments = 0;

// The next tempo, from the command thread to the timebase callback; 0 when none is pending.
std::atomic<double> pendingTempo { 0.0 };
std::atomic<bool> tempoTaken { true };

double sampleRate = 48000.0;

const TempoSegment& segmentAt (jack_nframes_t frame)
{
    std::size_t i = tempoSegments - 1;
    while (i > 0 && tempoMap[i].frame > frame)
        --i;
    return tempoMap[i];
}

double quarterNotesAt (jack_nframes_t frame)
{
    const auto& segment = segmentAt (frame);
    return segment.quarterNotes + ((double) frame - (double) segment.frame) * segment.bpm / (60.0 * sampleRate);
}

void takePendingTempo (jack_nframes_t frame)
{
    const double bpm = pendingTempo.exchange (0.0);
    if (bpm <= 0.0)
        return;
    if (tempoSegments == 0)
        tempoMap[tempoSegments++] = { 0, 0.0, bpm };
    else if (tempoSegments < tempoMap.size())
        tempoMap[tempoSegments++] = { frame, quarterNotesAt (frame), bpm };
    tempoTaken.store (true);
}

void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void*)
{
    takePendingTempo (position->frame);
    if (tempoSegments == 0)
        return;

    const int packedMeter = meter.load();
    const int beatsPerBar = packedMeter / 100, beatUnit = packedMeter % 100;
    const double beats = quarterNotesAt (position->frame) * beatUnit / 4.0;
    const double bars = std::floor (beats / beatsPerBar);
    const double beatInBar = beats - bars * beatsPerBar;
    const double wholeBeats = std::floor (beatInBar);

    position->valid = JackPositionBBT;
    position->bar = (int32_t) bars + 1;
    position->beat = (int32_t) wholeBeats + 1;
    position->tick = (int32_t) std::floor ((beatInBar - wholeBeats) * ticksPerBeat);
    position->bar_start_tick = bars * beatsPerBar * ticksPerBeat;
    position->beats_per_bar = beatsPerBar;
    position->beat_type = (float) beatUnit;
    position->ticks_per_beat = ticksPerBeat;
    position->beats_per_minute = segmentAt (position->frame).bpm;
}

// A tempo command returns once the timebase callback has taken it; while the transport stands,
// JACK calls the callback only on a locate, so the command nudges it with one.
void setTempo (jack_client_t* client, double bpm)
{
    tempoTaken.store (false);
    pendingTempo.store (bpm);
    jack_position_t position;
    if (jack_transport_query (client, &position) != JackTransportRolling)
        jack_transport_locate (client, position.frame);
    while (! tempoTaken.load())
        usleep (1000);
}

// The transport moves on by JACK's cycles, which a busy machine runs later than the wall clock
// would have them: what a test plays at transport frames has been played once the transport
// stands at a later frame, however long that took.
void waitForFrame (jack_client_t* client, jack_nframes_t frame)
{
    const auto transportFrame = [client]
    {
        jack_position_t position;
        jack_transport_query (client, &position);
        return position.frame;
    };
    while (transportFrame() < frame)
        usleep (1000);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <client name>\n", argv[0]);
        return 2;
    }

    jack_client_t* client = jack_client_open (argv[1], JackNoStartServer, nullptr);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server\n");
        return 1;
    }
    sampleRate = jack_get_sample_rate (client);

    if (jack_activate (client) != 0 || jack_set_timebase_callback (client, 0, timebase, nullptr) != 0)
    {
        std::fprintf (stderr, "could not become the timebase master\n");
        return 1;
    }

    char line[256];
    while (std::fgets (line, sizeof (line), stdin) != nullptr)
    {
        double value = 0.0;
        int beatsPerBar = 0, beatUnit = 0;
        if (std::sscanf (line, "tempo %lf", &value) == 1)
            setTempo (client, value);
        else if (std::sscanf (line, "meter %d %d", &beatsPerBar, &beatUnit) == 2 && beatsPerBar > 0 && beatsPerBar < 100
                 && (beatUnit == 2 || beatUnit == 4 || beatUnit == 8 || beatUnit == 16))
            meter.store (beatsPerBar * 100 + beatUnit);
        else if (std::strncmp (line, "play", 4) == 0)
            jack_transport_start (client);
        else if (std::strncmp (line, "stop", 4) == 0)
            jack_transport_stop (client);
        else if (std::sscanf (line, "locate %lf", &value) == 1)
            jack_transport_locate (client, (jack_nframes_t) value);
        else if (std::sscanf (line, "wait %lf", &value) == 1)
            waitForFrame (client, (jack_nframes_t) value);
        else
        {
            std::fprintf (stderr, "unknown command: %s", line);
            continue;
        }
        std::printf ("ok\n");
        std::fflush (stdout);
    }

    jack_release_timebase (client);
    jack_deactivate (client);
    jack_client_close (client);
    return 0;
}
