// A JACK client that plays keys into a MIDI output port at given transport frames, as a MIDI
// region of a host's track would: each event goes out in the cycle whose transport frames hold
// its frame, at its offset in that cycle, and only while the transport rolls.
//
// Usage: tavro_jack_key_player <client name> <schedule file>
// The schedule has one event a line, in ascending frames: <frame> <status> <data1> <data2>,
// the three bytes in decimal. Runs until SIGINT or SIGTERM.
#include "JackStopSignals.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cstdio>
#include <vector>

#include <unistd.h>

namespace
{

struct KeyEvent
{
    jack_nframes_t frame;
    unsigned char bytes[3];
};

// Read before the client is activated; afterwards only the process callback touches `next`.
std::vector<KeyEvent> schedule;
std::size_t next = 0;
jack_port_t* output = nullptr;
jack_client_t* client = nullptr;

int process (jack_nframes_t numFrames, void*)
{
    void* buffer = jack_port_get_buffer (output, numFrames);
    jack_midi_clear_buffer (buffer);

    jack_position_t position;
    if (jack_transport_query (client, &position) != JackTransportRolling)
        return 0;

    // Events whose time has passed while the transport was stopped or elsewhere are dropped.
    while (next < schedule.size() && schedule[next].frame < position.frame)
        ++next;
    for (; next < schedule.size() && schedule[next].frame < position.frame + numFrames; ++next)
        jack_midi_event_write (buffer, schedule[next].frame - position.frame, schedule[next].bytes, 3);
    return 0;
}


bool readSchedule (const char* path)
{
    std::FILE* in = std::fopen (path, "r");
    if (in == nullptr)
        return false;
    unsigned frame = 0, status = 0, data1 = 0, data2 = 0;
    while (std::fscanf (in, "%u %u %u %u", &frame, &status, &data1, &data2) == 4)
        schedule.push_back ({ frame, { (unsigned char) status, (unsigned char) data1, (unsigned char) data2 } });
    std::fclose (in);
    return ! schedule.empty();
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <client name> <schedule file>\n", argv[0]);
        return 2;
    }
    if (! readSchedule (argv[2]))
    {
        std::fprintf (stderr, "no events in %s\n", argv[2]);
        return 1;
    }

    client = jackStop::openClient (argv[1]);
    if (client == nullptr)
        return 1;

    output = jack_port_register (client, "output", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (output == nullptr || jack_set_process_callback (client, process, nullptr) != 0 || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "could not start the key player\n");
        return 1;
    }

    jackStop::takeStopSignals();

    while (jackStop::stopRequested == 0)
        usleep (5000);

    jack_deactivate (client);
    jack_client_close (client);
    return 0;
}
