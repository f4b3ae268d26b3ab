/*
 * Passes the user's clicks and sleep choices to the owner through callbacks, and shows what the
 * owner reports back through update() and showSleepTimer(). It keeps no transport state, only a
 * custom sleep time. The sleep box's item ids carry the times: fillSleepBox() writes them and
 * selectedSleepSeconds() reads them back, so the two must change together.
 */
#include "transport_bar.h"

namespace
{
const juce::Colour barColour { 0xff26262d };
const juce::Colour textColour { 0xffd8d8d8 };

// Must differ from 1, which is Off, and from each minutes + 1 of the choices below, the largest
// being 91.
constexpr int customSleepItem = 100;
constexpr int sleepMinuteChoices[] = { 15, 30, 45, 60, 90 };
const juce::String sleepCaption ("Sleep");

void call (const std::function<void()>& callback)
{
    // Calling an empty std::function throws, so the owner may leave a callback unset.
    if (callback != nullptr)
        callback();
}
} // namespace

TransportBar::TransportBar()
{
    playButton.onClick = [this]
    { call (onPlayPause); };
    stopButton.onClick = [this]
    { call (onStop); };

    for (auto* button : { &playButton, &stopButton })
        addAndMakeVisible (*button);

    elapsedLabel.setJustificationType (juce::Justification::centred);
    elapsedLabel.setColour (juce::Label::textColourId, textColour);
    addAndMakeVisible (elapsedLabel);

    headphoneButton.onClick = [this]
    { call (onHeadphoneCheck); };
    addAndMakeVisible (headphoneButton);

    sleepLabel.setText (sleepCaption, juce::dontSendNotification);
    sleepLabel.setColour (juce::Label::textColourId, textColour);
    sleepLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (sleepLabel);

    fillSleepBox();
    sleepBox.setSelectedId (1, juce::dontSendNotification);
    sleepBox.onChange = [this]
    {
        if (onSleepTimerChange != nullptr)
            onSleepTimerChange (selectedSleepSeconds());
    };
    addAndMakeVisible (sleepBox);

    audioButton.onClick = [this]
    { call (onAudioSettings); };
    addAndMakeVisible (audioButton);

    update ({});
}

juce::String TransportBar::formatTime (double seconds)
{
    // Drops the fraction and holds negative times at 0, so 59.9 gives "0:59". For 3900 the hours
    // are 1 and the minutes 65 % 60 = 5, which gives "1:05:00".
    const auto total = juce::jmax (0, static_cast<int> (seconds));
    const auto hours = total / 3600;
    const auto minutes = (total / 60) % 60;
    const auto secs = juce::String (total % 60).paddedLeft ('0', 2);

    if (hours > 0)
        return juce::String (hours) + ":" + juce::String (minutes).paddedLeft ('0', 2) + ":" + secs;

    return juce::String (minutes) + ":" + secs;
}

void TransportBar::update (const State& state)
{
    playButton.setButtonText (state.playing ? "Pause" : "Play");
    elapsedLabel.setText (formatTime (state.elapsedSeconds), juce::dontSendNotification);

    // While the timer runs, its caption counts down to the stop.
    const auto sleepRuns = state.sleepSecondsLeft.has_value() && (state.playing || state.elapsedSeconds > 0.0);
    // A timer set while the transport stands at 0 shows the plain caption; one paused further on
    // keeps showing its time left.
    sleepLabel.setText (sleepRuns ? formatTime (*state.sleepSecondsLeft) : sleepCaption, juce::dontSendNotification);
    headphoneButton.setButtonText (state.headphoneStage.isEmpty() ? juce::String ("Headphone check") : state.headphoneStage);
}

void TransportBar::showSleepTimer (double seconds)
{
    if (seconds <= 0.0)
    {
        sleepBox.setSelectedId (1, juce::dontSendNotification);
        return;
    }

    for (auto minutes : sleepMinuteChoices)
    {
        // Compared with a tolerance, as the time is a double: 1800 matches 30 minutes and selects
        // id 31.
        if (juce::approximatelyEqual (seconds, minutes * 60.0))
        {
            sleepBox.setSelectedId (minutes + 1, juce::dontSendNotification);
            return;
        }
    }

    // Stored before the refill, which reads it. The refill empties the box, so a new custom time
    // replaces an earlier one and the selection has to be made again.
    customSleepSeconds = seconds;
    fillSleepBox();
    sleepBox.setSelectedId (customSleepItem, juce::dontSendNotification);
}

void TransportBar::fillSleepBox()
{
    sleepBox.clear (juce::dontSendNotification);
    sleepBox.addItem ("Off", 1);

    for (auto minutes : sleepMinuteChoices)
        sleepBox.addItem (juce::String (minutes) + " min", minutes + 1);

    if (customSleepSeconds > 0.0)
        sleepBox.addItem (formatTime (customSleepSeconds), customSleepItem);
}

double TransportBar::selectedSleepSeconds() const
{
    const auto id = sleepBox.getSelectedId();

    if (id == customSleepItem)
        return customSleepSeconds;

    // Undoes the minutes + 1 of fillSleepBox(): id 31 gives 30 * 60 = 1800. Off (1) and no
    // selection (0) both give 0.
    return id > 1 ? (id - 1) * 60.0 : 0.0;
}

void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (barColour);
}

void TransportBar::resized()
{
    // Each call cuts its piece off what is left, so the order sets the places. The headphone
    // button gets the rest: the fixed pieces and margins take 426 pixels of the width.
    auto area = getLocalBounds().reduced (10, 10);
    playButton.setBounds (area.removeFromLeft (64));
    area.removeFromLeft (4);
    stopButton.setBounds (area.removeFromLeft (52));
    area.removeFromLeft (4);
    elapsedLabel.setBounds (area.removeFromLeft (66));
    audioButton.setBounds (area.removeFromRight (64));
    area.removeFromRight (6);
    sleepBox.setBounds (area.removeFromRight (80));
    sleepLabel.setBounds (area.removeFromRight (62));
    area.removeFromRight (4);
    headphoneButton.setBounds (area);
}
