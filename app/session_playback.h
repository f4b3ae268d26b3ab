#pragma once

#include "session.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

//==============================================================================
/** A session file opened for playing: sets the processor's parameters to the session's values at
    the play head's time, once per audio block, as kestrova-render does for a file.

    The parameters are found once, when the session is opened; on the audio thread a block only
    writes their values through the cached pointers, without locking or allocating. The window's
    controls learn of the values on the message thread (notifyListeners()).
*/
class SessionPlayback
{
public:
    SessionPlayback (session::Session sessionToPlay, juce::File sourceFile, juce::AudioProcessorValueTreeState& parameters);

    /** Audio thread: sets every parameter the session moves to its value at this time. */
    void applyAt (double seconds);

    /** Message thread: tells the parameters' listeners (the window's sliders) the values that
        the audio thread has set.
    */
    void notifyListeners();

    const session::Session& getSession() const { return session; }
    const juce::File& getFile() const { return file; }
    double lengthSeconds() const { return session.lengthSeconds(); }

private:
    struct Target
    {
        session::Setting setting;
        juce::RangedAudioParameter* parameter;
        std::atomic<float>* rawValue;
    };

    session::Session session;
    juce::File file;
    std::array<Target, session::allSettings.size()> targets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionPlayback)
};
