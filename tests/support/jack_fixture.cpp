/*
 * Runs a private jackd for a test and records what reaches a JACK client's two inputs. The server
 * object sets the environment before it launches jackd, so clients opened later in this process
 * find that server. The recorder's process callback is the one writer of the recording: it stores
 * a cycle, then advances written, and the searches go no further than that count. Sound is packed
 * into a pair of buffers, while an index with one entry per cycle gives its place there or marks
 * the cycle silent.
 */
#include "jack_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr double serverStartSeconds = 20.0;

juce::String uniqueServerName()
{
    // The process ID separates test programs running at once, the count separates servers within
    // one: the first server of process 4321 is kestrova-test-4321-1.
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
    // Both variables must be set before start(), because ChildProcess copies the environment when
    // it launches jackd.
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

    // The poll also ends when jackd exits, so a failed launch doesn't use up the whole time; the
    // check of probe after it tells that case from success.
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

    // With no probe, hasPort() answers false until start() opens a new one.
    probe = nullptr;
    running = false;
    jackd->terminate (10.0);
}

bool JackServer::hasPort (const juce::String& portName) const
{
    return probe != nullptr && jack_port_by_name (probe, portName.toRawUTF8()) != nullptr;
}

//==============================================================================
namespace
{
// The longest time a recording spans, silence included: two days of freewheeling.
constexpr double longestRecordingSeconds = 48 * 3600.0;
} // namespace

// 172,800 seconds at 48,000 frames are 8,294,400,000 frames, too many for 32 bits, and make
// 16,200,000 cycles of 512.
JackRecorder::JackRecorder (const juce::String& clientName, double maximumSoundSeconds)
    : maximumCycles (static_cast<juce::int64> (longestRecordingSeconds * JackServer::sampleRate) / cycleFrames),
      soundCapacity (static_cast<juce::int64> (maximumSoundSeconds * JackServer::sampleRate))
{
    // Plain new leaves the elements uninitialised; std::make_unique would zero them and so touch
    // every page.
    cycles.reset (new juce::int64[(size_t) maximumCycles]);
    rollingCycles.reset (new bool[(size_t) maximumCycles]);

    for (auto& channel : sound)
        channel.reset (new float[(size_t) soundCapacity]);

    client = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, nullptr);

    if (client == nullptr)
        return;

    ports[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ports[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // JACK takes callbacks only while the client is inactive, so they are set before
    // jack_activate().
    jack_set_process_callback (client, process, this);
    jack_set_xrun_callback (client, recordXrun, this);

    if (ports[0] == nullptr || ports[1] == nullptr || jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
    }
}

JackRecorder::~JackRecorder()
{
    // The thread uses client, so it has to be joined before the client is closed.
    stopFreewheelThread();

    if (client != nullptr)
    {
        jack_set_freewheel (client, 0);
        jack_deactivate (client);
        jack_client_close (client);
    }
}

bool JackRecorder::connectFrom (const juce::String& sourcePort, int input)
{
    if (client == nullptr)
        return false;

    const auto* port = ports[(size_t) input];
    // jack_connect() returns an error for a connection that exists already, so that case is
    // checked first and a repeated call still succeeds.
    return jack_port_connected_to (port, sourcePort.toRawUTF8())
           || jack_connect (client, sourcePort.toRawUTF8(), jack_port_name (port)) == 0;
}

bool JackRecorder::setFreewheel (bool on)
{
    // Otherwise a thread still waiting for sound could switch freewheel on after this call
    // switched it off.
    stopFreewheelThread();
    return client != nullptr && jack_set_freewheel (client, on ? 1 : 0) == 0;
}

void JackRecorder::freewheelAtFirstSound()
{
    stopFreewheelThread();
    // Cleared so that sound from earlier cycles doesn't trigger the new thread.
    soundHeard = false;
    freewheelThread = std::thread ([this]
                                   {
                                       while (! soundHeard && ! cancelFreewheelThread)
                                           std::this_thread::sleep_for (std::chrono::milliseconds (1));

                                       if (soundHeard && client != nullptr)
                                           jack_set_freewheel (client, 1); });
}

void JackRecorder::stopFreewheelThread()
{
    if (! freewheelThread.joinable())
        return;

    cancelFreewheelThread = true;
    freewheelThread.join();
    // Left set, it would make the next thread give up at once.
    cancelFreewheelThread = false;
}

bool JackRecorder::waitForFrames (juce::int64 frames, double timeoutSeconds) const
{
    // A full recording grows no further, so waiting on is pointless; the second comparison then
    // decides whether enough was recorded.
    return pollUntil (timeoutSeconds, [this, frames]
                      { return framesRecorded() >= frames || isFull(); })
           && framesRecorded() >= frames;
}

std::vector<float> JackRecorder::read (int input, juce::int64 startFrame, juce::int64 numFrames) const
{
    jassert (startFrame >= 0 && startFrame + numFrames <= framesRecorded());
    std::vector<float> result ((size_t) numFrames, 0.0f);

    // Copies cycle by cycle, since neighbouring cycles may lie apart in the sound buffers. For 100
    // frames from frame 1000, the first pass takes 24 from offset 488 of cycle 1, the second 76
    // from the start of cycle 2. Silent cycles keep the zeros that result began with.
    for (juce::int64 i = 0; i < numFrames;)
    {
        const auto frame = startFrame + i;
        const auto inCycle = frame % cycleFrames;
        const auto count = std::min (cycleFrames - inCycle, numFrames - i);
        const auto stored = cycles[(size_t) (frame / cycleFrames)];

        if (stored != silentCycle)
            std::copy_n (sound[(size_t) input].get() + stored + inCycle, count, result.begin() + i);

        i += count;
    }

    return result;
}

std::optional<juce::int64> JackRecorder::findSound (juce::int64 fromFrame) const
{
    const auto recorded = framesRecorded();

    for (auto cycle = fromFrame / cycleFrames; cycle * cycleFrames < recorded; ++cycle)
    {
        const auto stored = cycles[(size_t) cycle];

        if (stored == silentCycle)
            continue;

        // Only the first cycle can start midway: from frame 700, the search in cycle 1 begins at
        // 700, not 512.
        for (auto frame = std::max (fromFrame, cycle * cycleFrames); frame < (cycle + 1) * cycleFrames; ++frame)
        {
            const auto index = (size_t) (stored + frame % cycleFrames);

            if (sound[0][index] != 0.0f || sound[1][index] != 0.0f)
                return frame;
        }
    }

    return std::nullopt;
}

std::optional<juce::int64> JackRecorder::findTransport (bool rolling, juce::int64 fromFrame) const
{
    // The transport is stored once per cycle, so a match is the cycle's first frame, or fromFrame
    // if that lies inside it.
    for (auto cycle = fromFrame / cycleFrames; cycle * cycleFrames < framesRecorded(); ++cycle)
        if (rollingCycles[(size_t) cycle] == rolling)
            return std::max (fromFrame, cycle * cycleFrames);

    return std::nullopt;
}

bool JackRecorder::hadXrunNear (juce::int64 fromFrame, juce::int64 toFrame) const
{
    const auto count = std::min (xruns.load(), maximumXruns);

    for (int i = 0; i < count; ++i)
    {
        const auto frame = xrunFrames[(size_t) i].load();

        // For frames 1024 to 2048, xruns noted at 512 up to 2559 count.
        if (frame >= fromFrame - JackServer::blockSize && frame < toFrame + JackServer::blockSize)
            return true;
    }

    return false;
}

int JackRecorder::process (jack_nframes_t numFrames, void* recorderPointer)
{
    static_cast<JackRecorder*> (recorderPointer)->store (numFrames);
    return 0;
}

void JackRecorder::store (jack_nframes_t numFrames)
{
    const auto start = written.load();
    const auto cycle = start / cycleFrames;

    // The server's cycles all have the buffer size it was started with.
    if (full || numFrames != cycleFrames || cycle >= maximumCycles)
    {
        full = true;
        return;
    }

    const float* inputs[] = { static_cast<const float*> (jack_port_get_buffer (ports[0], numFrames)),
                              static_cast<const float*> (jack_port_get_buffer (ports[1], numFrames)) };
    const auto isSilent = [numFrames] (const float* samples)
    { return std::all_of (samples, samples + numFrames, [] (float sample)
                          { return sample == 0.0f; }); };

    if (isSilent (inputs[0]) && isSilent (inputs[1]))
    {
        cycles[(size_t) cycle] = silentCycle;
    }
    else
    {
        // Whole cycles only: a capacity of 48,000 frames holds 93 cycles (47,616), and the next
        // one with sound ends the recording.
        if (soundStored + cycleFrames > soundCapacity)
        {
            full = true;
            return;
        }

        for (size_t input = 0; input < 2; ++input)
            std::copy_n (inputs[input], numFrames, sound[input].get() + soundStored);

        cycles[(size_t) cycle] = soundStored;
        soundStored += cycleFrames;
        soundHeard = true;
    }

    rollingCycles[(size_t) cycle] = jack_transport_query (client, nullptr) == JackTransportRolling;
    // Advanced last, so a reader on another thread that sees the new count also finds the cycle's
    // data complete.
    written = start + cycleFrames;
}

int JackRecorder::recordXrun (void* recorderPointer)
{
    auto& recorder = *static_cast<JackRecorder*> (recorderPointer);
    const auto index = recorder.xruns.load();

    if (index < maximumXruns)
    {
        // The frame is written before the count grows, so hadXrunNear() reads only filled entries.
        // Xruns beyond the first 1024 are not kept.
        recorder.xrunFrames[(size_t) index] = recorder.written.load();
        recorder.xruns = index + 1;
    }

    return 0;
}
