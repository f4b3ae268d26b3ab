#pragma once

#include <juce_events/juce_events.h>

//==============================================================================
/** Turns SIGTERM and SIGINT into an orderly quit, so that a script or a Ctrl+C that ends the app
    still leaves its settings saved.
*/
class QuitSignals : private juce::Timer
{
public:
    /** Installs the handlers; onSignal is then called on the message thread. */
    explicit QuitSignals (std::function<void()> onSignal);
    ~QuitSignals() override;

private:
    void timerCallback() override;

    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignals)
};
