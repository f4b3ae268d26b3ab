/*
 * Runs a private jackd as a child process and records what other clients send to it. The server
 * counts as running once a probe client has connected, and that probe then stays open to answer
 * port lookups. The recorder's JACK callbacks write samples and xrun positions into storage of
 * fixed size, while the test's thread reads them through atomic counters. The server must be up
 * before a recorder is made, since neither client may start one by itself.
 */
#include "jack_fixture.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr double serverStartSeconds = 20.0;

juce::String uniqueServerName()
{
    // The process id separates test programs running at the same time, and the counter separates
    // servers within one program: process 4321 names its first server kestrova-test-4321-1.
    static std::atomic<int> count { 0 };
    return "kestrova-test-" + juce::String ((int) getpid()) + "-" + juce::String (++count);
}

void ignoreJackMessage (const char*) {}
} // namespace

JackServer::JackServer()
    : name (uniqueServerName())
{
    // libjack reports every failed connection while the server starts; the polls expect those.
    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);
    // Must come before start(), because jackd inherits the environment and the probe finds its
    // server by this variable.
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    // The dummy driver reserves no sound card; without this jackd asks D-Bus for one.
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

    start();
}

JackServer::~JackServer()
{
    stop();
}

bool JackServer::start()
{
    jackd = std::make_unique<ChildProcess> (juce::File ("/usr/bin/jackd"),
                                            juce::StringArray { "--name", name, "--realtime", "-d", "dummy", "-r", juce::String (sampleRate), "-p", juce::String (blockSize) });

    // The poll also ends when jackd exits, so a failed launch does not use up the whole timeout.
    // That is why the probe is tested once more afterwards.
    running = pollUntil (serverStartSeconds, [this]
                         {
                             probe = jack_client_open ("kestrova-probe", JackNoStartServer, nullptr);
                             return probe != nullptr || ! jackd->isRunning(); })
              && probe != nullptr;
    return running;
}

void JackServer::stop()
{
    if (probe != nullptr)
        jack_client_close (probe);

    // Clearing the pointer makes hasPort answer false and keeps a second stop, such as the
    // destructor's, from closing the client twice.
    probe = nullptr;
    running = false;
    jackd->terminate (10.0);
}

bool JackServer::hasPort (const juce::String& portName) const
{
    return probe != nullptr && jack_port_by_name (probe, portName.toRawUTF8()) != nullptr;
}

//==============================================================================
JackRecorder::JackRecorder (const juce::String& clientName, double maximumSeconds)
{
    // Sized here so that process does not allocate on the audio thread: 2 seconds give 96000
    // frames per channel.
    for (auto& channel : channels)
        channel.resize ((size_t) (maximumSeconds * JackServer::sampleRate));

    client = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, nullptr);

    if (client == nullptr)
        return;

    ports[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ports[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, process, this);
    jack_set_xrun_callback (client, recordXrun, this);

    // A null client is the mark of failure that isOpen, connectFrom and the destructor test.
    if (ports[0] == nullptr || ports[1] == nullptr || jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
    }
}

JackRecorder::~JackRecorder()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

bool JackRecorder::connectFrom (const juce::String& sourcePort, int input)
{
    if (client == nullptr)
        return false;

    const auto* port = ports[(size_t) input];
    // jack_connect reports an existing connection as an error, so asking first lets a repeated
    // call return true.
    return jack_port_connected_to (port, sourcePort.toRawUTF8())
           || jack_connect (client, sourcePort.toRawUTF8(), jack_port_name (port)) == 0;
}

bool JackRecorder::waitForFrames (juce::int64 frames, double timeoutSeconds) const
{
    return pollUntil (timeoutSeconds, [this, frames]
                      { return framesRecorded() >= frames; });
}

bool JackRecorder::hadXrunNear (juce::int64 fromFrame, juce::int64 toFrame) const
{
    const auto count = std::min (xruns.load(), maximumXruns);

    for (int i = 0; i < count; ++i)
    {
        const auto frame = xrunFrames[(size_t) i].load();

        // Widened by one block each way: for frames 48000 to 96000, xruns at 47488 up to 96511
        // count.
        if (frame >= fromFrame - JackServer::blockSize && frame < toFrame + JackServer::blockSize)
            return true;
    }

    return false;
}

int JackRecorder::process (jack_nframes_t numFrames, void* recorderPointer)
{
    auto& recorder = *static_cast<JackRecorder*> (recorderPointer);
    const auto start = recorder.written.load();
    const auto capacity = static_cast<juce::int64> (recorder.channels[0].size());
    // The last block may be cut: with room for 48000 frames and 47616 written, 384 of 512 are
    // copied, and later blocks are dropped.
    const auto count = std::min (static_cast<juce::int64> (numFrames), capacity - start);

    if (count <= 0)
        return 0;

    for (size_t input = 0; input < 2; ++input)
    {
        const auto* source = static_cast<const float*> (jack_port_get_buffer (recorder.ports[input], numFrames));
        std::copy (source, source + count, recorder.channels[input].begin() + start);
    }

    // Raised after both channels are copied, so a reader that sees the new count can read that
    // many samples.
    recorder.written = start + count;
    return 0;
}

int JackRecorder::recordXrun (void* recorderPointer)
{
    auto& recorder = *static_cast<JackRecorder*> (recorderPointer);
    const auto index = recorder.xruns.load();

    if (index < maximumXruns)
    {
        // The frame is stored before the count goes up, so hadXrunNear does not read an unfilled
        // slot.
        recorder.xrunFrames[(size_t) index] = recorder.written.load();
        recorder.xruns = index + 1;
    }

    return 0;
}
