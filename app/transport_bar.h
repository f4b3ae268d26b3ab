#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

//==============================================================================
/** The strip under the plug-in's window: Play/Pause, Stop, the elapsed time, the headphone
    check, the sleep timer with the time it has left, and the audio settings.
*/
class TransportBar : public juce::Component
{
public:
    TransportBar();

    struct State
    {
        bool playing = false;
        double elapsedSeconds = 0.0;
        std::optional<double> sleepSecondsLeft;
        juce::String headphoneStage;
    };

    void update (const State& state);

    /** Selects the sleep timer's entry for a time (seconds; 0 is off), adding a custom entry
        when no entry has that time. Does not call onSleepTimerChange.
    */
    void showSleepTimer (double seconds);

    std::function<void()> onPlayPause;
    std::function<void()> onStop;
    std::function<void()> onHeadphoneCheck;
    std::function<void (double seconds)> onSleepTimerChange;
    std::function<void()> onAudioSettings;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int height = 48;

    /** "1:05:00", "12:30", "0:07". */
    static juce::String formatTime (double seconds);

private:
    double selectedSleepSeconds() const;
    void fillSleepBox();

    juce::TextButton playButton { "Play" };
    juce::TextButton stopButton { "Stop" };
    juce::Label elapsedLabel;
    juce::TextButton headphoneButton { "Headphone check" };
    juce::ComboBox sleepBox;
    juce::Label sleepLabel;
    juce::TextButton audioButton { "Audio..." };
    double customSleepSeconds = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBar)
};
