#pragma once

#include "clap_host.h"
#include "state_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace clap_fixture
{
using state_blocks::Values;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

/** The parameters' CLAP ids, in the order of Values::ids. They are stored in hosts' saved
    projects and automation, so they never change.
*/
constexpr std::array<clap_id, 4> parameterIds { 3314868959u, 2573058281u, 3713316954u, 69784354u };

/** The built plug-in, created, initialised and activated by the tests' host. */
struct Plugin
{
    Plugin() : library (clap_hosting::builtPlugin())
    {
        if (library.factory == nullptr)
        {
            ADD_FAILURE() << "cannot open " << clap_hosting::builtPlugin().getFullPathName() << ": " << library.error;
            return;
        }

        instance = std::make_unique<clap_hosting::Instance> (library, "com.halvren.kestrova");

        if (instance->plugin == nullptr || ! instance->initAndActivate (sampleRate, 4096))
        {
            ADD_FAILURE() << "the plug-in could not be created, initialised and activated";
            instance.reset();
        }
    }

    bool isReady() const { return instance != nullptr; }

    /** Parameter changes to the given values, at a sample of the next render. */
    std::vector<clap_hosting::TimedEvent> changesTo (const Values& values, int sample = 0) const
    {
        std::vector<clap_hosting::TimedEvent> changes;

        for (size_t i = 0; i < parameterIds.size(); ++i)
            changes.push_back (instance->parameterChange (sample, parameterIds[i], values[i]));

        return changes;
    }

    /** The values the host reads from the plug-in: the plain values, in Hz, dB and the preset's index. */
    Values hostValues() const
    {
        return { (float) instance->parameterValue (parameterIds[0]),
                 (float) instance->parameterValue (parameterIds[1]),
                 (float) instance->parameterValue (parameterIds[2]),
                 (float) instance->parameterValue (parameterIds[3]) };
    }

    juce::AudioBuffer<float> render (int numSamples, clap_hosting::Transport transport = clap_hosting::Transport::playing, const std::vector<clap_hosting::TimedEvent>& events = {})
    {
        return instance->render (numSamples, blockSize, transport, events);
    }

    clap_hosting::Library library;
    std::unique_ptr<clap_hosting::Instance> instance;
};
} // namespace clap_fixture
