// The CLAP plug-in's process(), called as a CLAP host calls it, neither allocates nor frees, and
// takes no lock beyond JUCE's own: while playing, stopped, without a transport, and with
// parameter changes and notes in the block.
//
// The only locks are those of a parameter change, which notifies through the parameter's
// listener lock and the value-tree state's listener-list lock (see realtime_module_tests.cpp);
// unlike JUCE's VST3 client, the extension's process() holds no callback lock.
//
// One exception, outside Kestrova's code: the first process() after the library is loaded
// allocates and frees once, in clap-juce-extensions (its FIXME diagnostic about bypass writes
// into a std::ostringstream on its first pass, and only then). Each test lets that first block
// pass before it counts.

#include "clap_fixture.h"
#include "realtime_guard.h"

#include <array>

namespace
{
using namespace clap_fixture;
using clap_hosting::Transport;

constexpr uint32_t maxBlock = 1024;

class ClapAudioThread : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (clap.isReady());
        blockEvents.headers.reserve (16);

        noteOn.header = { sizeof (noteOn), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0 };
        noteOn.note_id = -1;
        noteOn.port_index = 0;
        noteOn.channel = 0;
        noteOn.key = 60;
        noteOn.velocity = 0.8;
        noteOff = noteOn;
        noteOff.header.type = CLAP_EVENT_NOTE_OFF;
        noteOff.header.time = 3;

        process (maxBlock, Transport::playing); // the extension's one allocation, see above
    }

    /** Processes one block with the given events under a RealtimeGuard and returns its counts. */
    std::array<int, 3> process (uint32_t frames, Transport transport, std::initializer_list<const clap_event_header*> events = {})
    {
        blockEvents.headers.assign (events.begin(), events.end());
        float* channels[] = { left.data(), right.data() };
        clap_audio_buffer output { channels, nullptr, 2, 0, 0 };

        clap_event_transport position {};
        position.header = { sizeof (position), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        position.flags = transport == Transport::playing ? (uint32_t) CLAP_TRANSPORT_IS_PLAYING : 0u;

        clap_process data {};
        data.steady_time = steadyTime;
        data.frames_count = frames;
        data.transport = transport == Transport::none ? nullptr : &position;
        data.audio_outputs = &output;
        data.audio_outputs_count = 1;
        data.in_events = &blockEvents.list;
        data.out_events = &output_events;

        const auto* plugin = clap.instance->plugin;
        RealtimeGuard guard;
        EXPECT_EQ (plugin->process (plugin, &data), CLAP_PROCESS_CONTINUE);
        const std::array<int, 3> counts { guard.allocations(), guard.frees(), guard.locks() };

        steadyTime += frames;
        return counts;
    }

    /** A parameter change at a sample of the block, as its event. */
    const clap_event_header* change (size_t parameter, double value, uint32_t time)
    {
        auto& event = changes[parameter];
        event = std::get<clap_event_param_value> (clap.instance->parameterChange (0, parameterIds[parameter], value).event);
        event.header.time = time;
        return &event.header;
    }

    Plugin clap;
    clap_hosting::BlockEvents blockEvents;
    const clap_output_events output_events { nullptr, [] (const clap_output_events*, const clap_event_header*)
                                             { return true; } };
    std::array<clap_event_param_value, 4> changes {};
    clap_event_note noteOn {}, noteOff {};
    std::array<float, maxBlock> left {}, right {};
    int64_t steadyTime = 0;
};

/** The guard's counts for a block: no allocation, no free, and JUCE's locks only. */
std::array<int, 3> realtimeSafe (int parametersChanged = 0)
{
    return { 0, 0, 2 * parametersChanged };
}

TEST_F (ClapAudioThread, ProcessNeverAllocatesOrFrees)
{
    EXPECT_EQ (process (512, Transport::playing), realtimeSafe());
    EXPECT_NEAR (*std::max_element (left.begin(), left.begin() + 512), 0.0631f, 0.0001f);

    for (const uint32_t blockSize : { 512u, 1u, 37u, maxBlock })
    {
        SCOPED_TRACE (blockSize);
        EXPECT_EQ (process (blockSize, Transport::playing), realtimeSafe()) << "playing";
        EXPECT_EQ (process (blockSize, Transport::playing, { &noteOn.header, &noteOff.header }), realtimeSafe()) << "notes";
        EXPECT_EQ (process (blockSize, Transport::stopped), realtimeSafe()) << "stopped";
        EXPECT_EQ (process (blockSize, Transport::none), realtimeSafe()) << "no transport";
    }
}

// A change inside the block splits it there: the processor runs twice, and neither run allocates.
TEST_F (ClapAudioThread, ParameterChangesInsideTheBlock)
{
    EXPECT_EQ (process (256, Transport::playing, { change (1, 321.0, 7), change (2, 3.5, 7) }), realtimeSafe (2)) << "tone and beat";
    EXPECT_EQ (process (256, Transport::playing, { change (3, -3.0, 100) }), realtimeSafe (1)) << "level";
    EXPECT_EQ (process (256, Transport::playing, { change (0, 2.0, 0) }), realtimeSafe (1)) << "preset";
    EXPECT_EQ (process (256, Transport::playing, { change (0, 0.0, 1), change (1, 150.0, 2), change (2, 9.0, 3), change (3, -20.0, 255) }), realtimeSafe (4))
        << "all four, at different samples";
    EXPECT_EQ (process (256, Transport::playing), realtimeSafe()) << "the block after";
}
} // namespace
