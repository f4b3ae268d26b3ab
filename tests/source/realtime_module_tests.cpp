// The module's audio entry point, called as a VST3 host calls it, neither allocates nor frees,
// and takes no lock beyond JUCE's own: while playing, stopped, bypassed, and with parameter
// changes and MIDI in the block.
//
// JUCE takes some mutexes of its own on the audio thread, all uncontended in normal use: the
// VST3 client holds the processor's callback lock around every processBlock (against
// suspendProcessing), and a parameter change notifies through the parameter's listener lock and,
// for parameters of the value-tree state, through the state's listener-list lock. The tests pin
// their number exactly, so any other lock fails them.

#include "realtime_guard.h"
#include "vst3_module.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <array>

// The VST3 interfaces have no virtual destructors: objects are released through the interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

using namespace Steinberg;

namespace
{
/** Interfaces the host owns for the duration of a call; reference counting is not needed. */
#define KESTROVA_HOST_OWNED_INTERFACE(Interface)                           \
    tresult PLUGIN_API queryInterface (const TUID, void** object) override \
    {                                                                      \
        *object = nullptr;                                                 \
        return kNoInterface;                                               \
    }                                                                      \
    uint32 PLUGIN_API addRef() override { return 1; }                      \
    uint32 PLUGIN_API release() override { return 1; }

/** One parameter's changes in a block: at most one point, which is all this host sends. */
class ParameterQueue : public Vst::IParamValueQueue
{
public:
    KESTROVA_HOST_OWNED_INTERFACE (IParamValueQueue)

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue) override
    {
        if (index != 0)
            return kResultFalse;

        sampleOffset = offset;
        pointValue = value;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    Vst::ParamID id = 0;
    int32 offset = 0;
    Vst::ParamValue value = 0.0;
};

class ParameterChanges : public Vst::IParameterChanges
{
public:
    KESTROVA_HOST_OWNED_INTERFACE (IParameterChanges)

    int32 PLUGIN_API getParameterCount() override { return count; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index < count ? &queues[(size_t) index] : nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    void add (Vst::ParamID id, Vst::ParamValue value, int32 offset)
    {
        queues[(size_t) count++] = {};
        queues[(size_t) count - 1].id = id;
        queues[(size_t) count - 1].value = value;
        queues[(size_t) count - 1].offset = offset;
    }

    std::array<ParameterQueue, 8> queues;
    int32 count = 0;
};

class NoteEvents : public Vst::IEventList
{
public:
    KESTROVA_HOST_OWNED_INTERFACE (IEventList)

    int32 PLUGIN_API getEventCount() override { return count; }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index >= count)
            return kResultFalse;

        e = {};
        e.sampleOffset = index;
        e.type = index % 2 == 0 ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
        e.noteOn.pitch = 60;
        e.noteOn.velocity = 0.8f;
        return kResultTrue;
    }

    tresult PLUGIN_API addEvent (Vst::Event&) override { return kResultFalse; }

    int32 count = 0;
};

#undef KESTROVA_HOST_OWNED_INTERFACE

/** JUCE's VST3 client publishes a parameter under the hash of its ID with the top bit cleared. */
Vst::ParamID parameterID (const char* id)
{
    return static_cast<Vst::ParamID> (juce::String (id).hashCode()) & 0x7fffffffu;
}

constexpr Vst::ParamID bypassID = 0x62797073; // 'byps', JUCE's own bypass parameter
constexpr int32 maxBlock = 1024;
constexpr double sampleRate = 48000.0;

class ModuleAudioThread : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (module.factory, nullptr) << module.error;
        component = module.create<Vst::IComponent> (0, Vst::IComponent_iid);
        ASSERT_NE (component, nullptr);
        ASSERT_EQ (component->initialize (nullptr), kResultOk);
        ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)), kResultOk);

        ASSERT_EQ (component->activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
        ASSERT_EQ (component->activateBus (Vst::kEvent, Vst::kInput, 0, true), kResultOk);

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
        ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (component->setActive (true), kResultOk);
        processor->setProcessing (true);

        context.sampleRate = sampleRate;
        context.state = Vst::ProcessContext::kPlaying;
    }

    void TearDown() override
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            component->setActive (false);
            processor->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    /** Processes one block under a RealtimeGuard and returns the guard's counts. */
    std::array<int, 3> process (int32 numSamples)
    {
        float* channels[] = { left.data(), right.data() };
        Vst::AudioBusBuffers output {};
        output.numChannels = 2;
        output.channelBuffers32 = channels;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputParameterChanges = &changes;
        data.inputEvents = &events;
        data.processContext = &context;

        RealtimeGuard guard;
        EXPECT_EQ (processor->process (data), kResultOk);
        const std::array<int, 3> counts { guard.allocations(), guard.frees(), guard.locks() };

        context.projectTimeSamples += numSamples;
        changes.count = 0;
        events.count = 0;
        return counts;
    }

    Vst3Module module;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::ProcessContext context {};
    ParameterChanges changes;
    NoteEvents events;
    std::array<float, maxBlock> left {}, right {};
};

/** The guard's counts for a block: no allocation, no free, and JUCE's locks only. */
std::array<int, 3> realtimeSafe (int statesParametersChanged = 0, int bypassChanges = 0)
{
    return { 0, 0, 1 + 2 * statesParametersChanged + bypassChanges };
}

TEST_F (ModuleAudioThread, ProcessNeverAllocatesOrFrees)
{
    const auto none = realtimeSafe();
    EXPECT_EQ (process (512), none);
    EXPECT_NEAR (*std::max_element (left.begin(), left.begin() + 512), 0.0631f, 0.0001f);

    for (auto blockSize : { 512, 1, 37, maxBlock, 0 })
    {
        SCOPED_TRACE (blockSize);
        EXPECT_EQ (process (blockSize), none) << "playing";

        events.count = 4;
        EXPECT_EQ (process (blockSize), none) << "MIDI notes";

        context.state = 0;
        EXPECT_EQ (process (blockSize), none) << "stopped";
        context.state = Vst::ProcessContext::kPlaying;
    }
}

TEST_F (ModuleAudioThread, ParameterChangesAndBypass)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<Vst::ParamID, double>> values;
    };

    const Case cases[] = {
        { "tone and beat", { { parameterID ("baseFreq"), 0.9 }, { parameterID ("binauralFreq"), 0.2 } } },
        { "level", { { parameterID ("levelDb"), 1.0 } } },
        { "preset", { { parameterID ("preset"), 1.0 } } },
        { "all four", { { parameterID ("preset"), 0.0 }, { parameterID ("baseFreq"), 0.1 }, { parameterID ("binauralFreq"), 0.5 }, { parameterID ("levelDb"), 0.5 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto& [id, value] : c.values)
            changes.add (id, value, 7);

        EXPECT_EQ (process (256), realtimeSafe ((int) c.values.size()));
        EXPECT_EQ (process (256), realtimeSafe()) << "the block after";
    }

    changes.add (bypassID, 1.0, 0);
    EXPECT_EQ (process (256), realtimeSafe (0, 1)) << "bypass on";
    EXPECT_EQ (process (256), realtimeSafe()) << "while bypassed";
    changes.add (bypassID, 0.0, 0);
    EXPECT_EQ (process (256), realtimeSafe (0, 1)) << "bypass off";
}
} // namespace
