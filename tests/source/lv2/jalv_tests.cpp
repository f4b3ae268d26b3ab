// The built Kestrova.lv2 in jalv, Debian's LV2 reference host, on a JACK server of the test's own:
// jalv tells the plug-in about the transport only when it changes, and Kestrova plays through the
// whole roll and is silent before and after it.

#include "child_process.h"
#include "jack_fixture.h"
#include "lv2_bundle.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::File jalvProgram ("/usr/bin/jalv");
const juce::String jalvClient ("kestrova-jalv");
constexpr double startSeconds = 20.0;
constexpr float levelGain = 0.0631f; // -24 dBFS

juce::int64 framesIn (double seconds)
{
    return static_cast<juce::int64> (seconds * JackServer::sampleRate);
}

/** jalv with the built bundle on its LV2 path. Its console reads commands from its input until
    that ends, so the input is a pipe that stays open until jalv is done.
*/
class Jalv
{
public:
    Jalv()
    {
        const auto pipe = inputPipe.getFile().getFullPathName();
        mkfifo (pipe.toRawUTF8(), 0600);
        // Open for reading and writing, so that neither end waits for the other.
        input = open (pipe.toRawUTF8(), O_RDWR);

        juce::StringPairArray environment;
        environment.set ("LV2_PATH", lv2_bundle::built().getParentDirectory().getFullPathName());
        process = std::make_unique<ChildProcess> (juce::File ("/bin/sh"),
                                                  juce::StringArray { "-c", "input=$1; shift; exec \"$@\" < \"$input\"", "sh", pipe, jalvProgram.getFullPathName(), "-x", "-n", jalvClient, lv2_bundle::uri },
                                                  environment);
    }

    ~Jalv()
    {
        process->terminate (10.0);
        close (input);
    }

    ChildProcess& getProcess() { return *process; }

private:
    juce::TemporaryFile inputPipe;
    int input = -1;
    std::unique_ptr<ChildProcess> process;
};

/** A JACK client that starts and stops the server's transport, as jack_transport does. */
class TransportControl
{
public:
    TransportControl() : client (jack_client_open ("kestrova-transport", JackNoStartServer, nullptr)) {}
    ~TransportControl()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool isOpen() const { return client != nullptr; }
    void start() { jack_transport_start (client); }
    void stop() { jack_transport_stop (client); }

private:
    jack_client_t* client;
};

float peakOf (const JackRecorder& recorder, juce::int64 start, juce::int64 end)
{
    float peak = 0.0f;

    for (int input = 0; input < 2; ++input)
    {
        const auto samples = recorder.read (input, start, end - start);
        peak = std::max (peak, tone_analysis::peakLevel (samples.data(), samples.size()));
    }

    return peak;
}

double frequencyOf (const JackRecorder& recorder, int input, juce::int64 start, juce::int64 numFrames)
{
    const auto samples = recorder.read (input, start, numFrames);
    return tone_analysis::measureFrequency (samples.data(), samples.size(), JackServer::sampleRate).value_or (0.0);
}

/** Waits for the first frame, from a frame on, of a cycle in which the transport rolled (or stood). */
std::optional<juce::int64> waitForTransport (const JackRecorder& recorder, bool rolling, juce::int64 from)
{
    std::optional<juce::int64> found;
    pollUntil (startSeconds, [&]
               {
                   found = recorder.findTransport (rolling, from);
                   return found.has_value(); });
    return found;
}

TEST (Jalv, PlaysTheBeatThroughTheWholeRollOfTheTransportAndIsSilentBeforeAndAfter)
{
    if (! jalvProgram.existsAsFile())
        GTEST_SKIP() << "jalv is not installed: scripts/install-deps.sh installs Debian's jalv";

    JackServer server;
    ASSERT_TRUE (server.isRunning()) << "jackd did not start";

    JackRecorder recorder ("kestrova-recorder", 30.0);
    TransportControl transport;
    ASSERT_TRUE (recorder.isOpen() && transport.isOpen());
    transport.stop();

    // JACK connects the ports of a client only once it is active.
    Jalv jalv;
    ASSERT_TRUE (pollUntil (startSeconds, [&]
                            { return recorder.connectFrom (jalvClient + ":audio_out_1", 0) || ! jalv.getProcess().isRunning(); })
                 && jalv.getProcess().isRunning())
        << "jalv did not start: " << jalv.getProcess().standardError();
    ASSERT_TRUE (recorder.connectFrom (jalvClient + ":audio_out_2", 1));

    // The server freewheels from here: no cycle is dropped, and the transport's start and stop
    // are placed by the recorder at the cycle in which they took effect.
    ASSERT_TRUE (recorder.setFreewheel (true));
    const auto connected = recorder.framesRecorded();
    ASSERT_TRUE (recorder.waitForFrames (connected + framesIn (1.0), 30.0));
    transport.start();
    const auto started = waitForTransport (recorder, true, connected);
    ASSERT_TRUE (started.has_value()) << "the transport did not start";
    ASSERT_TRUE (recorder.waitForFrames (*started + framesIn (4.0), 30.0));
    transport.stop();
    const auto stopped = waitForTransport (recorder, false, *started);
    ASSERT_TRUE (stopped.has_value()) << "the transport did not stop";
    ASSERT_TRUE (recorder.waitForFrames (*stopped + framesIn (1.5), 30.0));
    const auto end = recorder.framesRecorded();
    recorder.setFreewheel (false);

    EXPECT_EQ (peakOf (recorder, connected, *started), 0.0f) << "sounding before the transport started";

    // jalv tells the plug-in in the cycle the transport starts; its first sample is sin (0).
    const auto onset = recorder.findSound (*started);
    ASSERT_TRUE (onset.has_value()) << "silent while the transport rolled";
    EXPECT_LE (*onset, *started + 1) << "the sound started late";

    // Silent from the cycle the transport stops in: the plug-in ends its sound within that cycle.
    const auto afterStop = recorder.findSound (*stopped + JackServer::blockSize);
    EXPECT_FALSE (afterStop.has_value() && *afterStop < end) << "sounding " << (*afterStop - *stopped) << " frames after the stop";

    // Every quarter of a second of the roll holds the beat at its level.
    const auto window = framesIn (0.25);

    for (auto start = *onset; start + window <= *stopped; start += window)
    {
        SCOPED_TRACE ("from " + std::to_string ((double) (start - *onset) / JackServer::sampleRate) + " s into the roll");
        EXPECT_NEAR (juce::Decibels::gainToDecibels (peakOf (recorder, start, start + window)), -24.0f, 0.1f);
        EXPECT_NEAR (frequencyOf (recorder, 0, start, window), 200.0, 0.01);
        EXPECT_NEAR (frequencyOf (recorder, 1, start, window), 220.0, 0.01);
    }

    EXPECT_NEAR (peakOf (recorder, *onset, *stopped), levelGain, 0.0002f);
}
} // namespace
