#pragma once

#include "session.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <variant>
#include <vector>

//==============================================================================
/** What the app was asked to do on its command line. */
struct LaunchOptions
{
    bool play = false;
    juce::File session;
    /** A session file to open in the session editor (created on its first save if it is new). */
    std::optional<juce::File> edit;
    /** Stop, fading out, after this many seconds of playing. */
    std::optional<double> stopAfterSeconds;
    /** Parameter settings from --set, applied after the remembered state and remembered in turn;
        with a session they also hold for the whole session, as in kestrova-render.
    */
    std::vector<session::ParameterValue> settings;
    /** The noise bed from --noise and --noise-db, remembered for the next launch; with a session
        they also hold over its noise, as in kestrova-render.
    */
    std::optional<juce::String> noiseColour;
    std::optional<double> noiseDb;
    bool help = false;
    bool version = false;
};

/** A command line the app cannot follow, with the one line that says why. */
struct UsageError
{
    juce::String message;
};

/** Reads the app's arguments (without the program name); a session file is taken from
    workingDirectory.
*/
std::variant<LaunchOptions, UsageError> parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory);

/** The text of --help. audioSystems: the kinds of device the app plays through without a saved
    one, in the order it tries them.
*/
juce::String usageText (const juce::StringArray& audioSystems);
