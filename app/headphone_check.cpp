/*
 * Walks a timed check through the left ear, the right ear and back to both by switching the
 * engine's ears. start() and the timer change stage through enter(), which keeps stage, ears and
 * timer in step. startedTransport records whether the check itself started the transport, and so
 * whether its end has to stop it.
 */
#include "headphone_check.h"

HeadphoneCheck::HeadphoneCheck (PlayerEngine& engineToUse)
    : engine (engineToUse)
{
}

HeadphoneCheck::~HeadphoneCheck()
{
    stopTimer();
}

bool HeadphoneCheck::start()
{
    // Pressed again during a check: it starts over, and still stops the transport it started.
    const auto needsTransport = stage == Stage::idle ? ! engine.isPlaying() : startedTransport;

    // The left ear is set before the transport starts, so that the right ear never sounds first.
    engine.setEars (OutputStage::Ears::leftOnly);

    if (needsTransport && ! engine.play())
    {
        engine.setEars (OutputStage::Ears::both);
        return false;
    }

    startedTransport = needsTransport;
    enter (Stage::left);
    return true;
}

void HeadphoneCheck::cancel()
{
    if (stage != Stage::idle)
        enter (Stage::idle);
}

juce::String HeadphoneCheck::stageText() const
{
    switch (stage)
    {
        case Stage::left:
            return "Left ear";
        case Stage::right:
            return "Right ear";
        case Stage::idle:
            break;
    }

    return {};
}

void HeadphoneCheck::timerCallback()
{
    // Left ends after 3 seconds and right after 6; the tick after the right ear ends the check.
    enter (stage == Stage::left ? Stage::right : Stage::idle);
}

void HeadphoneCheck::enter (Stage newStage)
{
    stage = newStage;

    switch (stage)
    {
        case Stage::left:
            engine.setEars (OutputStage::Ears::leftOnly);
            startTimer (secondsPerEar * 1000);
            break;
        case Stage::right:
            engine.setEars (OutputStage::Ears::rightOnly);
            startTimer (secondsPerEar * 1000);
            break;
        case Stage::idle:
            stopTimer();
            engine.setEars (OutputStage::Ears::both);

            // The flag is cleared as it is read, so a later check cannot stop a transport the
            // listener started.
            if (std::exchange (startedTransport, false))
                engine.stop();

            break;
    }
}
