#pragma once

#include "session.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

//==============================================================================
/** Plays a session on Kestrova: sets the plug-in's beat, tone and level parameters to the
    session's values at any time. The same driver serves the renderer (a module loaded through
    JUCE's hosting) and the app (the processor in its own process), so a session sounds the same
    in both.

    The parameters are found once, when the driver is made; on the audio thread applyAt() only
    writes their values through the pointers found, without locking, allocating or looking a
    parameter up by name.
*/
class SessionDriver
{
public:
    /** For a plug-in loaded through JUCE's VST3 or LV2 hosting. Null (and error set) when the
        plug-in lacks a parameter or takes another range than this Kestrova's.
    */
    static std::unique_ptr<SessionDriver> find (juce::AudioProcessor& plugin, juce::String& error);

    /** For the plug-in's own processor in this process, by its value-tree state. The state's
        live values, which the processor reads, are set with the parameters, as the plug-in's
        wrapper sets both for a host's change.
    */
    static std::unique_ptr<SessionDriver> find (juce::AudioProcessorValueTreeState& parameters, juce::String& error);

    /** Audio thread: sets every parameter to the session's value at a time (seconds from its
        start). A parameter that holds the value already is left alone.
    */
    void applyAt (const session::Session&, double seconds) noexcept;
    void apply (const session::Values&) noexcept;

    /** Message thread: tells the parameters' listeners (a window's sliders, the value-tree state)
        the values that the audio thread has set.
    */
    void notifyListeners();

    /** Message thread: sets a parameter as a user's change does; the host and the window hear of
        it at once.
    */
    void setNotifyingHost (session::Setting, double value);

    /** The normalised value the plug-in takes for a plain value of a setting. */
    static float normalised (session::Setting, double plainValue) noexcept;

private:
    struct Target
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::RangedAudioParameter* inProcess = nullptr; // with its live value, in this process
        std::atomic<float>* liveValue = nullptr;
    };

    using Targets = std::array<Target, session::allSettings.size()>;

    explicit SessionDriver (const Targets&);
    static std::unique_ptr<SessionDriver> checked (const Targets&, juce::String& error);
    void set (const Target&, float normalisedValue) noexcept;

    Targets targets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionDriver)
};
