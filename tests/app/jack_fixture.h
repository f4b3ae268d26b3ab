#pragma once

#include "child_process.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

/** A JACK server of its own for one test: jackd on its dummy driver (48 kHz, 512 frames), under
    a name no other test uses. Clients started after it (the app, the recorder) reach it through
    JACK_DEFAULT_SERVER, which the constructor sets for this process and its children.
*/
class JackServer
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int blockSize = 512;

    JackServer();
    ~JackServer();

    /** Stops the server, as when a user quits it: its clients lose it. */
    void stop();
    /** Starts it again under the same name; true once a client could connect. */
    bool start();

    /** True once a client could connect. */
    bool isRunning() const { return running; }
    const juce::String& getName() const { return name; }

    /** Whether a port of this name exists, for example "Kestrova:out_1". */
    bool hasPort (const juce::String& portName) const;

private:
    juce::String name;
    std::unique_ptr<ChildProcess> jackd;
    jack_client_t* probe = nullptr;
    bool running = false;
};

/** A JACK client with two inputs that records everything reaching them from the moment it is
    activated, into memory sized up front.
*/
class JackRecorder
{
public:
    JackRecorder (const juce::String& clientName, double maximumSeconds);
    ~JackRecorder();

    bool isOpen() const { return client != nullptr; }

    /** Connects an output port of another client to input 0 (left) or 1 (right); true once they
        are connected. JACK refuses to connect the ports of a client that has registered them but
        is not yet active, as a JUCE app is for a moment while it opens its device.
    */
    bool connectFrom (const juce::String& sourcePort, int input);

    juce::int64 framesRecorded() const { return written.load(); }

    /** Waits until at least this many frames are recorded. */
    bool waitForFrames (juce::int64 frames, double timeoutSeconds) const;

    /** The recorded frames of one input so far. */
    const float* samples (int input) const { return channels[(size_t) input].data(); }

    /** How many xruns JACK reported (cycles that some client, or the driver, ran late). */
    int xrunCount() const { return xruns.load(); }

    /** Whether JACK reported an xrun while the frames from one frame up to (not including)
        another were being recorded, or within a cycle of them.
    */
    bool hadXrunNear (juce::int64 fromFrame, juce::int64 toFrame) const;

private:
    static int process (jack_nframes_t numFrames, void* recorder);
    static int recordXrun (void* recorder);

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> ports {};
    std::array<std::vector<float>, 2> channels;
    std::atomic<juce::int64> written { 0 };

    static constexpr int maximumXruns = 1024;
    std::array<std::atomic<juce::int64>, maximumXruns> xrunFrames {};
    std::atomic<int> xruns { 0 };
};
