#pragma once

#include "player_engine.h"

//==============================================================================
/** Plays the tone in the left ear, then in the right, then in both again, so that a listener can
    tell whether the headphones are on the right way round. Starts the transport for the check
    when it is stopped, and stops it again afterwards.
*/
class HeadphoneCheck : private juce::Timer
{
public:
    explicit HeadphoneCheck (PlayerEngine& engineToUse);
    ~HeadphoneCheck() override;

    /** Starts the check, or starts it over; false when there is no device to play it on. */
    bool start();
    void cancel();

    /** "Left ear", "Right ear", or empty when no check runs. */
    juce::String stageText() const;

    static constexpr int secondsPerEar = 3;

private:
    enum class Stage
    {
        idle,
        left,
        right
    };

    void timerCallback() override;
    void enter (Stage stage);

    PlayerEngine& engine;
    Stage stage = Stage::idle;
    bool startedTransport = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadphoneCheck)
};
