#pragma once

#include "child_process.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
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
    activated. Cycles in which both inputs are exactly silent take no memory, so a recording may
    span far more time than the sound it holds.

    While it holds freewheel, the server runs its cycles back to back instead of at the dummy
    driver's real-time pace, and waits for every client in each: no cycle is dropped however busy
    the machine is, and the recording is what its sources played, sample for sample. Time in the
    sources then passes by their samples alone, much faster than the wall clock. jackd2 stalls a
    freewheeling graph when a client joins or leaves it, so clients come and go in real time.
*/
class JackRecorder
{
public:
    JackRecorder (const juce::String& clientName, double maximumSoundSeconds);
    ~JackRecorder();

    bool isOpen() const { return client != nullptr; }

    /** Connects an output port of another client to input 0 (left) or 1 (right); true once they
        are connected. JACK refuses to connect the ports of a client that has registered them but
        is not yet active, as a JUCE app is for a moment while it opens its device.
    */
    bool connectFrom (const juce::String& sourcePort, int input);

    /** Asks the server to freewheel or to return to real time; true once it accepted. */
    bool setFreewheel (bool on);

    /** Asks the server to freewheel as soon as a cycle brings sound, from a thread of its own. */
    void freewheelAtFirstSound();

    juce::int64 framesRecorded() const { return written.load(); }

    /** True once the sound held has filled the memory given: from then on nothing is recorded. */
    bool isFull() const { return full.load(); }

    /** Waits until at least this many frames are recorded. */
    bool waitForFrames (juce::int64 frames, double timeoutSeconds) const;

    /** A stretch of one input, which must be recorded already. */
    std::vector<float> read (int input, juce::int64 startFrame, juce::int64 numFrames) const;

    /** The first frame from a frame on, among those recorded so far, at which either input is
        not exactly zero.
    */
    std::optional<juce::int64> findSound (juce::int64 fromFrame) const;

    /** The first frame, from a frame on and among those recorded so far, of a cycle in which the
        server's transport was rolling (or stopped).
    */
    std::optional<juce::int64> findTransport (bool rolling, juce::int64 fromFrame) const;

    /** Whether JACK reported an xrun while the frames from one frame up to (not including)
        another were being recorded, or within a cycle of them.
    */
    bool hadXrunNear (juce::int64 fromFrame, juce::int64 toFrame) const;

private:
    static int process (jack_nframes_t numFrames, void* recorder);
    static int recordXrun (void* recorder);
    void stopFreewheelThread();
    void store (jack_nframes_t numFrames);

    static constexpr juce::int64 silentCycle = -1;
    static constexpr juce::int64 cycleFrames = JackServer::blockSize;

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> ports {};

    // Where each cycle's frames are kept in the sound buffers, or silentCycle. Both are allocated
    // up front and left untouched, so only the pages written take memory.
    std::unique_ptr<juce::int64[]> cycles;
    std::unique_ptr<bool[]> rollingCycles;
    juce::int64 maximumCycles = 0;
    std::array<std::unique_ptr<float[]>, 2> sound;
    juce::int64 soundCapacity = 0, soundStored = 0;
    std::atomic<juce::int64> written { 0 };
    std::atomic<bool> full { false };
    std::atomic<bool> soundHeard { false };
    std::thread freewheelThread;
    std::atomic<bool> cancelFreewheelThread { false };

    static constexpr int maximumXruns = 1024;
    std::array<std::atomic<juce::int64>, maximumXruns> xrunFrames {};
    std::atomic<int> xruns { 0 };
};
