#pragma once

// What the renderer's benchmarks share: their command line and the session they render, in a
// scratch folder of their own that goes when they end.
//
//   [--minutes N] [--rounds R] [--plugin Kestrova.vst3]

#include "session.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace bench
{
struct GlideSession
{
    GlideSession (int argc, char* argv[], const char* name, double defaultMinutes, int defaultRounds)
    {
        juce::StringArray args;

        for (int i = 1; i < argc; ++i)
            args.add (argv[i]);

        const auto valueOf = [&] (const char* option, const juce::String& fallback)
        {
            const auto index = args.indexOf (option);
            return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
        };

        minutes = valueOf ("--minutes", juce::String (defaultMinutes)).getDoubleValue();
        rounds = std::max (1, valueOf ("--rounds", juce::String (defaultRounds)).getIntValue());
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "");
        folder.createDirectory();

        // Beat, tone and level glide over the whole length, over a pink noise bed.
        const auto session = folder.getChildFile ("glide.kses");
        session.replaceWithText ("0:00 beat 20 tone 200 level -20\n" + session::formatTime (seconds()) + " beat 2 tone 150 level -30\n");
        renderArgs = { "--plugin", valueOf ("--plugin", KESTROVA_VST3_PATH), "--session", session.getFullPathName(), "--noise", "pink", "--sample-rate", "48000", "--quiet" };
    }

    ~GlideSession() { folder.deleteRecursively(); }

    double seconds() const { return minutes * 60.0; }

    double minutes = 0.0;
    int rounds = 1;
    juce::File folder;
    juce::StringArray renderArgs; // the output's format and name still to be added

    JUCE_DECLARE_NON_COPYABLE (GlideSession)
};
} // namespace bench
