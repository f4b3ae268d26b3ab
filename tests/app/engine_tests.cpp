// The app's engine without a sound card: the processor played through the engine block by block
// as a device would, the headphone check, stop fades, the sleep timer, sessions, and what the
// audio thread does per block (no allocation; no lock in the app's own part).

#include "fake_audio_device.h"
#include "headphone_check.h"
#include "message_loop.h"
#include "player_engine.h"
#include "processor.h"
#include "realtime_guard.h"
#include "session_driver.h"
#include "session_playback.h"
#include "session_slot.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Rounds to the nearest frame, so times that are not exact in binary still give the intended
// count: 0.03 s gives 1440 and 0.1 s gives 4800.
int framesIn (double seconds)
{
    return juce::roundToInt (seconds * sampleRate);
}

// Stands in for the device's side of the callback contract: it announces the device on
// construction, hands the engine blocks on the calling thread, and reports the device stopped on
// destruction. The body of the destructor runs before any member is destroyed, so the engine gets
// that last call while the processor and the device still exist.
struct EngineDriver
{
    explicit EngineDriver (int framesPerBlock = blockSize)
        : blockFrames (framesPerBlock)
    {
        engine.audioDeviceAboutToStart (&device);
    }

    ~EngineDriver() { engine.audioDeviceStopped(); }

    /** Plays a block through the engine as the device's audio thread would. */
    void playBlock (float* left, float* right, int numFrames)
    {
        // The engine gets no inputs at all, only two output pointers, so whatever ends up in them
        // was written by the engine.
        float* outputs[] = { left, right };
        engine.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, numFrames, {});
    }

    /** Plays a time in whole blocks and returns the output. */
    juce::AudioBuffer<float> run (double seconds, const std::function<void()>& afterEachBlock = nullptr)
    {
        // Rounds up to whole blocks, so the result can be longer than asked for: 1.0 s is 93.75
        // blocks of 512, so 94 blocks or 48128 frames are played. Windows inside the requested
        // time therefore always fit, but the transport ends up slightly past it.
        const auto blocks = (framesIn (seconds) + blockFrames - 1) / blockFrames;
        // JUCE leaves a new buffer's samples undefined, so checks for exact silence also prove
        // that the engine writes its zeros rather than leaving the output untouched.
        juce::AudioBuffer<float> output (2, blocks * blockFrames);

        for (int block = 0; block < blocks; ++block)
        {
            playBlock (output.getWritePointer (0, block * blockFrames), output.getWritePointer (1, block * blockFrames), blockFrames);

            // Runs on the same thread between two blocks, so it sees the state the last block left
            // behind, and nothing else moves meanwhile.
            if (afterEachBlock != nullptr)
                afterEachBlock();
        }

        return output;
    }

    // The order of these members matters: the device is built from blockFrames and the engine from
    // the processor, and members are initialised in the order they are declared.
    const int blockFrames;
    OrlaneAudioProcessor processor;
    PlayerEngine engine { processor };
    FakeAudioDevice device { sampleRate, blockFrames };
};

// Times count from the start of the buffer, not of the transport, and the window is not checked
// against the buffer's length, so callers must stay inside what they ran.
float peakOf (const juce::AudioBuffer<float>& audio, int channel, double fromSeconds, double seconds)
{
    return tone_analysis::peakLevel (audio.getReadPointer (channel, framesIn (fromSeconds)), (size_t) framesIn (seconds));
}

double frequencyOf (const juce::AudioBuffer<float>& audio, int channel, double fromSeconds, double seconds)
{
    // A window with no measurable tone reads as 0 Hz, which makes the caller's expectation fail
    // instead of throwing.
    return tone_analysis::measureFrequency (audio.getReadPointer (channel, framesIn (fromSeconds)), (size_t) framesIn (seconds), sampleRate).value_or (0.0);
}

// Clicks show up as a jump between neighbouring samples. Only jumps inside the buffer are seen;
// one between two separate runs is missed unless their outputs are joined first.
float largestStep (const juce::AudioBuffer<float>& audio, int channel)
{
    auto largest = 0.0f;

    for (int i = 1; i < audio.getNumSamples(); ++i)
        largest = std::max (largest, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));

    return largest;
}

// About 0.063 as a linear peak. The tests that leave the processor's parameters alone expect this
// level, with 200 Hz on the left and 220 Hz on the right.
const auto levelGain = juce::Decibels::decibelsToGain (-24.0f);

//==============================================================================
TEST (PlayerEngine, SilentUntilPlayThenPlaysTheProcessorsBeat)
{
    EngineDriver driver;
    const auto stopped = driver.run (0.5);
    EXPECT_EQ (peakOf (stopped, 0, 0.0, 0.5), 0.0f);
    EXPECT_EQ (peakOf (stopped, 1, 0.0, 0.5), 0.0f);
    EXPECT_FALSE (driver.engine.isPlaying());

    driver.engine.play();
    const auto playing = driver.run (1.0);
    EXPECT_NEAR (frequencyOf (playing, 0, 0.0, 1.0), 200.0, 0.001);
    EXPECT_NEAR (frequencyOf (playing, 1, 0.0, 1.0), 220.0, 0.001);
    EXPECT_NEAR (peakOf (playing, 0, 0.0, 1.0), levelGain, 1.0e-4);
    EXPECT_NEAR (peakOf (playing, 1, 0.0, 1.0), levelGain, 1.0e-4);
    EXPECT_TRUE (driver.engine.isPlaying());
    // The position advances by the frames actually played: 94 blocks make 1.00267 s, not the 1.0 s
    // asked for.
    EXPECT_NEAR (driver.engine.elapsedSeconds(), 94 * blockSize / sampleRate, 1.0e-9);
}

TEST (PlayerEngine, StopFadesOutWithoutAClickAndReturnsToTheStart)
{
    EngineDriver driver;
    driver.engine.play();
    driver.run (0.5);
    // The stop only begins here; the fade needs further blocks to play out, so the state is
    // checked after the next run.
    driver.engine.stop();
    const auto stopping = driver.run (0.2);

    // A 200 Hz sine at -24 dB moves at most 0.0017 between samples; cutting it off moves up to 0.063.
    EXPECT_LT (largestStep (stopping, 0), 0.002f);
    // The right ear's 220 Hz is a little steeper, about 0.0018 per sample, and still fits under
    // the same limit.
    EXPECT_LT (largestStep (stopping, 1), 0.002f);
    // The window starts 50 ms in, after the 30 ms fade has ended, so the silence must be exact.
    EXPECT_EQ (peakOf (stopping, 0, 0.05, 0.15), 0.0f);
    EXPECT_FALSE (driver.engine.isPlaying());
    EXPECT_EQ (driver.engine.elapsedSeconds(), 0.0);
}

TEST (PlayerEngine, PauseResumesWhereItStoppedAndStopFromPauseReturnsToTheStart)
{
    // What an uninterrupted transport plays: the reference for the resumed one.
    EngineDriver reference;
    reference.engine.play();
    const auto continuous = reference.run (2.0);

    EngineDriver driver;
    driver.engine.play();
    driver.run (0.5);
    driver.engine.pause();
    const auto pausing = driver.run (0.5);
    const auto pausedAt = driver.engine.elapsedSeconds();

    EXPECT_TRUE (driver.engine.isPaused());
    EXPECT_FALSE (driver.engine.isPlaying());
    EXPECT_LT (largestStep (pausing, 0), 0.002f) << "the pause fades out";
    EXPECT_EQ (peakOf (pausing, 0, 0.1, 0.4), 0.0f);
    // The first run rounds up to 24064 frames, so the pause falls nearer 0.531 s than 0.53 s. One
    // block of tolerance, about 0.0107 s, covers the rounding.
    EXPECT_NEAR (pausedAt, 0.5 + PlayerEngine::transportFadeSeconds, blockSize / sampleRate);

    driver.engine.play();
    const auto resumed = driver.run (0.5);
    EXPECT_LT (largestStep (resumed, 0), 0.002f) << "the resume fades in";

    // Once faded in, the resumed transport plays exactly what the uninterrupted one played at
    // the paused time: the same phases, the same position.
    const auto pausedSample = juce::roundToInt (pausedAt * sampleRate);
    // 0.1 s is well past the fade in. Before that the resumed samples are scaled by the fade and
    // could not equal the reference bit for bit.
    const auto fadedIn = framesIn (0.1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = fadedIn; i < fadedIn + framesIn (0.2); ++i)
            ASSERT_EQ (resumed.getSample (channel, i), continuous.getSample (channel, pausedSample + i)) << "channel " << channel << ", sample " << i;

    // The pause is played out completely first, so that the stop meets a transport that is already
    // paused rather than one still fading.
    driver.engine.pause();
    driver.run (0.2);
    driver.engine.stop();
    driver.run (0.05);
    EXPECT_EQ (driver.engine.elapsedSeconds(), 0.0);
    EXPECT_FALSE (driver.engine.isPaused());
}

// Glues runs together so that sample indexes and steps can be followed across their borders. The
// total length is summed first so the buffer is allocated once; each part must have at least two
// channels.
juce::AudioBuffer<float> joined (std::initializer_list<juce::AudioBuffer<float>> parts)
{
    auto length = 0;

    for (const auto& part : parts)
        length += part.getNumSamples();

    juce::AudioBuffer<float> whole (2, length);
    auto start = 0;

    for (const auto& part : parts)
    {
        for (int channel = 0; channel < 2; ++channel)
            whole.copyFrom (channel, start, part, channel, 0, part.getNumSamples());

        start += part.getNumSamples();
    }

    return whole;
}

/** The first sample from the given one on at which both ears are silent. */
int firstSilentSampleFrom (const juce::AudioBuffer<float>& audio, int from)
{
    // Both ears have to be zero at the same sample, because a single sine can pass through exactly
    // zero while it is still sounding. If no silence follows, the result is the buffer's length.
    while (from < audio.getNumSamples() && (audio.getSample (0, from) != 0.0f || audio.getSample (1, from) != 0.0f))
        ++from;

    return from;
}

/** The first sample from the given one on at which either ear sounds. */
int firstSoundingSampleFrom (const juce::AudioBuffer<float>& audio, int from)
{
    // The mirror of the search above: one sounding ear is enough to end it, and a buffer silent to
    // its end gives its length.
    while (from < audio.getNumSamples() && audio.getSample (0, from) == 0.0f && audio.getSample (1, from) == 0.0f)
        ++from;

    return from;
}

TEST (PlayerEngine, PauseHoldsThePhaseAndPositionExactlyWhereTheSoundStopped)
{
    // Block sizes that do not divide the 30 ms fade (1440 samples): the fade ends inside a block.
    for (const auto framesPerBlock : { 1024, 512, 441 })
    {
        SCOPED_TRACE (framesPerBlock);
        EngineDriver reference (framesPerBlock);
        reference.engine.play();
        const auto continuous = reference.run (2.0);

        // Must use the same block size as the reference, since the two outputs are compared sample
        // by sample.
        EngineDriver driver (framesPerBlock);
        driver.engine.play();
        // With 512-frame blocks this run is 29 blocks, 14848 frames. The 1440-sample fade then
        // covers two whole blocks and ends about 416 frames into the third.
        const auto beforePause = driver.run (0.3);
        driver.engine.pause();
        const auto pausing = driver.run (0.3);
        // Read before the resume below, because once blocks play again the position moves on from
        // where it was held.
        const auto pausedAtSample = driver.engine.elapsedSeconds() * sampleRate;
        driver.engine.play();
        const auto output = joined ({ beforePause, pausing, driver.run (0.5) });

        // The search begins where the pause was requested, so a zero at the very start of play
        // cannot be mistaken for it. Play began at sample 0 of the joined output, so up to the
        // silence its index is also the transport position and can be compared with the play head
        // directly.
        const auto silenceStart = firstSilentSampleFrom (output, beforePause.getNumSamples());
        const auto silenceEnd = firstSoundingSampleFrom (output, silenceStart);
        EXPECT_EQ (pausedAtSample, (double) silenceStart) << "the play head stands where the sound stopped";

        // With the silent stretch cut out, the output goes on as the uninterrupted tone does.
        const auto fadedIn = framesIn (PlayerEngine::transportFadeSeconds);

        // Skipping the fade in leaves 0.2 s at full level. Sample silenceEnd + i after the gap
        // must be the one the reference has at silenceStart + i, which shows that the pause
        // neither lost nor repeated a sample.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = fadedIn; i < fadedIn + framesIn (0.2); ++i)
                ASSERT_EQ (output.getSample (channel, silenceEnd + i), continuous.getSample (channel, silenceStart + i)) << "channel " << channel << ", sample " << i << " after the resume";
    }
}

TEST (PlayerEngine, VolumeAndMuteScaleTheOutputWithoutAStep)
{
    // Zero stands for mute, and 1.0 must leave the processor's own level as it is.
    for (const auto volume : { 0.5f, 0.0f, 1.0f })
    {
        SCOPED_TRACE (volume);
        EngineDriver driver;
        driver.engine.play();
        driver.run (0.3);
        driver.engine.setVolume (volume);
        // The new volume is first heard inside this buffer, so the step check covers the change
        // itself, while the peaks are taken from 0.2 s on, when it has settled.
        const auto output = driver.run (0.5);

        EXPECT_LT (largestStep (output, 0), 0.002f);
        EXPECT_NEAR (peakOf (output, 0, 0.2, 0.3), levelGain * volume, 1.0e-4);
        EXPECT_NEAR (peakOf (output, 1, 0.2, 0.3), levelGain * volume, 1.0e-4);
    }
}

// JUCE turns a gain of zero into -100 dB by default, so silence gives a finite number that still
// compares correctly against an upper limit.
float rmsDbOf (const juce::AudioBuffer<float>& audio, int channel, double fromSeconds, double seconds)
{
    return juce::Decibels::gainToDecibels (audio.getRMSLevel (channel, framesIn (fromSeconds), framesIn (seconds)));
}

TEST (PlayerEngine, NoiseBedPlaysAtItsLevelUnderTheBeatOnlyWhilePlaying)
{
    for (const auto colour : { noise_and_fades::NoiseColour::white, noise_and_fades::NoiseColour::pink, noise_and_fades::NoiseColour::brown })
    {
        SCOPED_TRACE ((int) colour);
        EngineDriver driver;
        // The argument is the normalised value, so 0.0 means the bottom of the parameter's range.
        // A sine peaking at -60 dB has an RMS near -63 dB and adds only about 0.02 dB to noise at
        // -40 dB.
        driver.processor.parameters.getParameter ("levelDb")->setValueNotifyingHost (0.0f); // -60 dB: the noise dominates
        driver.engine.setNoise (colour, -30.0);
        // This overload takes a start and a length and looks at both channels at once.
        EXPECT_EQ (driver.run (0.3).getMagnitude (0, framesIn (0.3)), 0.0f) << "no noise while stopped";

        driver.engine.play();
        // Noise has a steady RMS only over a long window. Brown noise has most of its power at the
        // lowest frequencies and so varies more from window to window, which is why it gets a
        // wider tolerance below.
        const auto playing = driver.run (10.0);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (rmsDbOf (playing, channel, 0.5, 9.5), -30.0, colour == noise_and_fades::NoiseColour::brown ? 1.0 : 0.2);

        driver.engine.setNoise (colour, -40.0);
        const auto quieter = driver.run (5.0);
        // The window is 4.5 s instead of 9.5 s, so the measurement scatters more and the
        // tolerances are wider than above. It starts 0.5 s in, to leave out the change of level.
        EXPECT_NEAR (rmsDbOf (quieter, 0, 0.5, 4.5), -40.0, colour == noise_and_fades::NoiseColour::brown ? 1.5 : 0.3);
    }
}

TEST (PlayerEngine, HeadphoneCheckPlaysOnlyTheChosenEar)
{
    struct Case
    {
        OutputStage::Ears ears;
        bool leftSounds, rightSounds;
    };

    for (const auto& testCase : { Case { OutputStage::Ears::leftOnly, true, false },
                                  Case { OutputStage::Ears::rightOnly, false, true },
                                  Case { OutputStage::Ears::both, true, true } })
    {
        SCOPED_TRACE (static_cast<int> (testCase.ears));
        EngineDriver driver;
        driver.engine.play();
        driver.run (0.2);
        driver.engine.setEars (testCase.ears);
        // Discarded, so that the change of ears is over before anything is measured.
        driver.run (0.05);
        const auto output = driver.run (0.5);

        EXPECT_NEAR (peakOf (output, 0, 0.0, 0.5), testCase.leftSounds ? levelGain : 0.0f, 1.0e-4);
        EXPECT_NEAR (peakOf (output, 1, 0.0, 0.5), testCase.rightSounds ? levelGain : 0.0f, 1.0e-4);

        // Each ear keeps its own tone: the left ear's is the tone, the right ear's tone plus beat.
        if (testCase.leftSounds)
        {
            EXPECT_NEAR (frequencyOf (output, 0, 0.0, 0.5), 200.0, 0.01);
        }

        if (testCase.rightSounds)
        {
            EXPECT_NEAR (frequencyOf (output, 1, 0.0, 0.5), 220.0, 0.01);
        }
    }
}

TEST (HeadphoneCheck, PlaysTheLeftEarThenTheRightThenStopsWhatItStarted)
{
    EngineDriver driver;
    // Declared after the driver and therefore destroyed before it, so the engine it was given
    // outlives it.
    HeadphoneCheck check (driver.engine);
    ASSERT_TRUE (check.start());
    EXPECT_TRUE (driver.engine.isPlaying());
    driver.run (0.1);
    // Pressed again, it starts over and still knows that it started the transport.
    ASSERT_TRUE (check.start());

    // The check moves through its stages as messages are pumped, in real time, and not with the
    // blocks played. Comparing once more after the loop tells a stage that was reached from a
    // timeout.
    const auto waitForStage = [&] (const juce::String& stage)
    {
        // The limit of 20 s of real time makes a check that never advances fail the test instead
        // of hanging it.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;

        while (check.stageText() != stage && juce::Time::getMillisecondCounterHiRes() < deadline)
            pumpMessages (20);

        return check.stageText() == stage;
    };

    // No blocks are played while waiting for a stage, so the switch of ears is first heard in the
    // blocks played here. The first 0.05 s is thrown away to let it finish; after that the other
    // ear has to be exactly silent.
    const auto expectOnlyEar = [&] (int soundingChannel)
    {
        driver.run (0.05);
        const auto output = driver.run (0.2);
        EXPECT_NEAR (peakOf (output, soundingChannel, 0.0, 0.2), levelGain, 1.0e-4);
        EXPECT_EQ (peakOf (output, 1 - soundingChannel, 0.0, 0.2), 0.0f);
    };

    ASSERT_TRUE (waitForStage ("Left ear"));
    expectOnlyEar (0);
    ASSERT_TRUE (waitForStage ("Right ear"));
    expectOnlyEar (1);
    ASSERT_TRUE (waitForStage ({}));
    // Measured from 0.1 s on, which leaves room for the fade that ends the transport.
    const auto after = driver.run (0.2);
    EXPECT_EQ (peakOf (after, 0, 0.1, 0.1), 0.0f);
    EXPECT_FALSE (driver.engine.isPlaying()) << "the check started the transport, so it stops it";
}

TEST (PlayerEngine, SleepTimerFadesOverItsLastPartThenStops)
{
    EngineDriver driver;
    driver.engine.setSleepTimer (2.0);
    driver.engine.play();
    const auto output = driver.run (3.0);

    // A 2 s timer fades over its last second.
    EXPECT_NEAR (peakOf (output, 0, 0.1, 0.8), levelGain, 1.0e-4);
    // The fade is a straight line from 1 s to 2 s, so the gain is 0.5 at 1.5 s and 0.1 at 1.9 s.
    // Each 20 ms window holds four cycles of the tone, enough to catch a peak, while the gain
    // moves by only 0.02.
    EXPECT_NEAR (peakOf (output, 0, 1.49, 0.02) / levelGain, 0.5f, 0.02f);
    EXPECT_NEAR (peakOf (output, 0, 1.89, 0.02) / levelGain, 0.1f, 0.02f);
    EXPECT_EQ (peakOf (output, 0, 2.0, 1.0), 0.0f);
    EXPECT_EQ (peakOf (output, 1, 2.0, 1.0), 0.0f);
    EXPECT_FALSE (driver.engine.isPlaying());

    // The fade takes half of the timer, up to 30 s: 10 s gives 5 s, 60 s gives 30 s, and a
    // 90-minute timer still gives 30 s.
    for (const auto& [timer, fade] : { std::pair { 10.0, 5.0 }, std::pair { 60.0, 30.0 }, std::pair { 5400.0, 30.0 } })
        EXPECT_EQ (PlayerEngine::sleepFadeSeconds (timer), fade) << timer << " s timer";
}

TEST (PlayerEngine, ASleepTimerCountsFromTheTimePlayStartsAt)
{
    EngineDriver driver;
    driver.engine.setSleepTimer (1.0);
    // The start position has to be set before play. The timer of 1 s must then end at 31 s;
    // counted from zero it would already have run out at 30 s.
    driver.engine.startNextPlayAt (30.0);
    driver.engine.play();
    const auto output = driver.run (2.0);

    EXPECT_NEAR (peakOf (output, 0, 0.1, 0.3), levelGain, 1.0e-4) << "a full second to play, not a deadline long past";
    // Silent from the deadline at 31 s on; the fade's line, figured at times 30 s on, leaves a
    // residue of about 1e-21 in the block the deadline falls in.
    EXPECT_LT (peakOf (output, 0, 1.0, 1.0), 1.0e-6f);
    // The deadline falls in the block that ends 1.0027 s into the output, so from 1.02 s on no
    // block contains any of the fade and the silence is exact.
    EXPECT_EQ (peakOf (output, 0, 1.02, 0.98), 0.0f);
    EXPECT_FALSE (driver.engine.isPlaying());
}

//==============================================================================
/** The largest step a sine of this level and frequency makes between two samples. */
float largestToneStep (float level, double hz)
{
    // A sine is steepest where it crosses zero, with a slope of level times 2 pi times frequency
    // per second; dividing by the sample rate gives the step. At this level, 200 Hz gives about
    // 0.00165. The true difference between two samples is never larger, so the limit holds at any
    // phase.
    return level * static_cast<float> (juce::MathConstants<double>::twoPi * hz / sampleRate);
}

// Fits only output at the default tones and level: a session or parameter change that raises
// either would exceed these limits without any click.
void expectNoStepLargerThanTheTones (const juce::AudioBuffer<float>& output)
{
    EXPECT_LE (largestStep (output, 0), largestToneStep (levelGain, 200.0));
    EXPECT_LE (largestStep (output, 1), largestToneStep (levelGain, 220.0));
}

TEST (PlayerEngine, EveryStartFadesInFromTheHeldPhaseWithoutAClick)
{
    EngineDriver driver;
    juce::AudioBuffer<float> output (2, 0);

    // Collects all runs in one buffer, so a jump between the end of one run and the start of the
    // next is seen by the step check too.
    const auto append = [&output] (const juce::AudioBuffer<float>& more)
    {
        const auto start = output.getNumSamples();
        // The third argument keeps the samples already collected; without it, resizing could
        // discard them.
        output.setSize (2, start + more.getNumSamples(), true);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, more, channel, 0, more.getNumSamples());
    };

    // The tone holds its phase while stopped, so a second start begins mid-cycle: it must fade.
    for (int start = 0; start < 3; ++start)
    {
        ASSERT_TRUE (driver.engine.play());
        // The lengths differ, giving 19, 20 and 21 blocks, so that the stops do not all come after
        // the same playing time.
        append (driver.run (0.2 + 0.011 * start));
        driver.engine.stop();
        // Longer than the 30 ms fade, so the next start comes from a transport that has really
        // stopped.
        append (driver.run (0.1));
    }

    expectNoStepLargerThanTheTones (output);
    // This window lies inside the first of the three plays, which lasts a little over 0.2 s.
    EXPECT_NEAR (peakOf (output, 0, 0.1, 0.1), levelGain, 1.0e-4) << "plays at its level once faded in";
}

TEST (HeadphoneCheck, StartsInTheLeftEarAloneWithoutAClick)
{
    for (const auto playingBefore : { false, true })
    {
        SCOPED_TRACE (playingBefore ? "started while playing" : "started while stopped");
        EngineDriver driver;

        if (playingBefore)
            driver.engine.play();

        // Brings the transport to full level in the playing case and plays silence in the other.
        driver.run (0.2);
        HeadphoneCheck check (driver.engine);
        ASSERT_TRUE (check.start());
        const auto output = driver.run (0.5);

        expectNoStepLargerThanTheTones (output);
        EXPECT_NEAR (peakOf (output, 0, 0.1, 0.4), levelGain, 1.0e-4);

        // If both ears were sounding, the right one needs a moment to fade, so the first 0.05 s is
        // left out. From a stopped transport there is nothing to fade, and the right ear must be
        // silent from the very first sample.
        if (playingBefore)
            EXPECT_EQ (peakOf (output, 1, 0.05, 0.45), 0.0f) << "the right ear fades out first";
        else
            EXPECT_EQ (peakOf (output, 1, 0.0, 0.5), 0.0f) << "the right ear sounded before the left-only part";
    }
}

TEST (PlayerEngine, WithoutARunningDevicePlayIsRefusedAndALostDeviceResumesWhenBack)
{
    // Built without the driver, so this engine has never been told of a device.
    OrlaneAudioProcessor processor;
    PlayerEngine engine { processor };
    EXPECT_FALSE (engine.play()) << "no device has started";
    EXPECT_FALSE (engine.isPlaying());

    EngineDriver driver;
    ASSERT_TRUE (driver.engine.play());
    driver.run (0.5);
    const auto lostAt = driver.engine.elapsedSeconds();

    // The device goes (a JACK server stops): the transport waits where it was.
    driver.engine.audioDeviceStopped();
    // Losing the device does not change what was asked for: the engine still counts as playing,
    // which is what lets it go on by itself later. Another play is refused, and the position stays
    // as it was.
    EXPECT_TRUE (driver.engine.isPlaying());
    EXPECT_FALSE (driver.engine.play()) << "nothing to play on";
    EXPECT_EQ (driver.engine.elapsedSeconds(), lostAt);

    // Back again: it plays on from there, fading in.
    driver.engine.audioDeviceAboutToStart (&driver.device);
    const auto resumed = driver.run (0.3);
    expectNoStepLargerThanTheTones (resumed);
    EXPECT_NEAR (peakOf (resumed, 0, 0.1, 0.2), levelGain, 1.0e-4);
    EXPECT_GT (driver.engine.elapsedSeconds(), lostAt);

    // Stopped while the device is gone: stopped at once, and back at the start when it returns.
    driver.engine.audioDeviceStopped();
    // Without a device no blocks arrive to carry a fade, so the stop cannot wait for one and has
    // to take effect within this call.
    driver.engine.stop();
    EXPECT_FALSE (driver.engine.isPlaying());
    driver.engine.audioDeviceAboutToStart (&driver.device);
    EXPECT_EQ (peakOf (driver.run (0.2), 0, 0.0, 0.2), 0.0f);
    EXPECT_EQ (driver.engine.elapsedSeconds(), 0.0);
}

//==============================================================================
session::Session parsedSession (const char* text)
{
    auto parsed = session::parse (text, "test");
    // A function that returns a value cannot use ASSERT, so a parse error is recorded as a failure
    // and an empty session is returned for the test to go on with.
    EXPECT_TRUE (parsed) << parsed.error;
    return parsed ? std::move (*parsed.session) : session::Session();
}

/** A session's value as the parameter holds it: on the parameter's step. */
float onParameterStep (const juce::RangedAudioParameter& parameter, double value)
{
    // Converting to the normalised range and back snaps the value to the parameter's step, so the
    // result can be compared exactly. With the beat's step of 0.1 Hz, 17.46 becomes 17.5.
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (static_cast<float> (value)));
}

TEST (PlayerEngine, SessionSetsTheParametersToTheirValuesAtTheStartOfEachBlock)
{
    EngineDriver driver;
    const auto session = parsedSession ("0 beat 20 tone 200 level -24\n10 beat 10 tone 300 level -30\n");
    SessionPlayback playback (driver.engine, driver.processor);
    playback.open (session, juce::File ("glide.kses"));
    driver.engine.play();

    auto* beat = driver.processor.parameters.getParameter ("binauralFreq");
    auto* tone = driver.processor.parameters.getParameter ("baseFreq");
    auto* level = driver.processor.parameters.getParameter ("levelDb");
    auto blocksChecked = 0;

    const auto output = driver.run (5.0, [&]
                                    {
                                        // The callback runs after the block, when the engine's own
                                        // position is already one block further. The parameters
                                        // still hold the values for the block's start, so the time
                                        // is counted here: 0 for the first block, 512 / 48000 s
                                        // for the second.
                                        const auto blockStart = (double) (blocksChecked++ * blockSize) / sampleRate;
                                        const auto expected = session.valuesAt (blockStart);
                                        ASSERT_EQ (driver.processor.parameters.getRawParameterValue ("binauralFreq")->load(), onParameterStep (*beat, expected.beatHz));
                                        ASSERT_EQ (driver.processor.parameters.getRawParameterValue ("baseFreq")->load(), onParameterStep (*tone, expected.toneHz));
                                        ASSERT_EQ (driver.processor.parameters.getRawParameterValue ("levelDb")->load(), onParameterStep (*level, expected.levelDb));
                                        // The parameter object must agree with the raw value,
                                        // since the two are read through different calls.
                                        ASSERT_EQ (beat->getValue(), beat->convertTo0to1 (onParameterStep (*beat, expected.beatHz))); });

    // The glide is heard: between 2 and 3 s the beat passes 17.5 Hz on average.
    const auto heardBeat = frequencyOf (output, 1, 2.0, 1.0) - frequencyOf (output, 0, 2.0, 1.0);
    EXPECT_NEAR (heardBeat, 17.5, 0.05);
}

TEST (PlayerEngine, TheEndOfASessionStopsTheTransport)
{
    EngineDriver driver;
    SessionPlayback playback (driver.engine, driver.processor);
    playback.open (parsedSession ("0 beat 6\n1 end\n"), juce::File ("short.kses"));
    driver.engine.play();

    const auto output = driver.run (1.5);
    EXPECT_NEAR (peakOf (output, 0, 0.1, 0.8), levelGain, 1.0e-4);
    // Starts 50 ms after the session's end, to leave room for a fade.
    EXPECT_EQ (peakOf (output, 0, 1.05, 0.4), 0.0f);
    EXPECT_FALSE (driver.engine.isPlaying());

    // Closed, a session no longer ends the play.
    playback.open (parsedSession ("0 beat 6\n1 end\n"), juce::File ("short.kses"));
    playback.close();
    driver.engine.play();
    // Runs past the 1 s at which the session would have ended if it were still open.
    driver.run (1.5);
    EXPECT_TRUE (driver.engine.isPlaying());
}

TEST (SessionPlayback, ItsNoisePlaysUntilTheListenerTakesTheNoiseAndClosingGoesBackToTheListenersOwn)
{
    EngineDriver driver;
    SessionPlayback playback (driver.engine, driver.processor);
    // The listener's own setting is no noise, so whatever noise is heard below can only come from
    // the session.
    driver.engine.setNoise (noise_and_fades::NoiseColour::none, -40.0);
    const auto noisySession = parsedSession ("0 level -60 noise white -30 dB\n"); // the beat 30 dB below
    playback.open (noisySession, juce::File ("noisy.kses"));
    driver.engine.play();
    EXPECT_NEAR (rmsDbOf (driver.run (1.5), 0, 0.5, 1.0), -30.0, 0.3) << "the session's noise";

    playback.listenerTookTheNoise();
    EXPECT_TRUE (playback.playsTheListenersNoise());
    // Only the beat is left, at about -63 dB RMS, so anything above -55 dB would mean that noise
    // is still playing.
    EXPECT_LT (rmsDbOf (driver.run (1.5), 0, 0.5, 1.0), -55.0) << "the listener's: none";

    // Opening a session again, even the same one, drops the listener's earlier takeover.
    playback.open (noisySession, juce::File ("noisy.kses"));
    EXPECT_FALSE (playback.playsTheListenersNoise());
    EXPECT_NEAR (rmsDbOf (driver.run (1.5), 0, 0.5, 1.0), -30.0, 0.3) << "another session's noise plays again";

    playback.close();
    EXPECT_EQ (playback.current(), nullptr);
    // The limit also relies on the beat staying at the session's -60 dB after closing: at the
    // default -24 dB the tone alone would measure about -27 dB RMS.
    EXPECT_LT (rmsDbOf (driver.run (1.5), 0, 0.5, 1.0), -55.0) << "closed: the listener's own again";
}

TEST (PlayerEngine, PlayStartsAtAGivenTimeAndAnEditIsHeardFromTheNextBlock)
{
    EngineDriver driver;
    SessionPlayback playback (driver.engine, driver.processor);
    const auto beatParameter = [&]
    { return driver.processor.parameters.getRawParameterValue ("binauralFreq")->load(); };
    // The last argument opens the session for editing; without it, as at the end of this test,
    // replacing it has no effect.
    playback.open (parsedSession ("0 beat 10\n60 beat 4\n2:00 end"), juce::File ("edited.kses"), true);
    driver.engine.startNextPlayAt (30.0);
    driver.engine.play();
    driver.run (0.1);
    // 4800 frames are 9 whole blocks and a part, so 10 blocks are played and the position is 30 s
    // plus 5120 frames, about 30.107 s.
    EXPECT_NEAR (driver.engine.elapsedSeconds(), 30.0 + (double) (framesIn (0.1) / blockSize + 1) * blockSize / sampleRate, 1.0e-9);
    // Halfway from 10 Hz to 4 Hz is 7 Hz. The last block starts just under 0.1 s later, where the
    // glide is at 6.99 Hz, and the parameter's step brings that back to 7.0.
    EXPECT_FLOAT_EQ (beatParameter(), 7.0f) << "the glide's value at 30 s";

    // An edit while playing: the session is replaced, not restarted.
    playback.replaceEdited (parsedSession ("0 beat 10\n60 beat 22\n2:00 end"));
    const auto before = driver.engine.elapsedSeconds();
    // The temporary arrays live until the end of the whole statement, so the pointers stay valid
    // throughout the call.
    driver.playBlock (std::array<float, blockSize>().data(), std::array<float, blockSize>().data(), blockSize);
    // The edited glide rises from 10 Hz by 12 Hz in 60 s. At the block's start, about 30.107 s,
    // that is 16.02 Hz, which rounds to 16.0 on the 0.1 Hz step.
    EXPECT_FLOAT_EQ (beatParameter(), (float) std::round ((10.0 + 12.0 * before / 60.0) * 10.0) / 10.0f);
    EXPECT_GT (driver.engine.elapsedSeconds(), before);

    // A session file played as it is takes no edit.
    playback.open (parsedSession ("0 beat 5\n2:00 end"), juce::File ("played.kses"));
    playback.replaceEdited (parsedSession ("0 beat 30\n"));
    EXPECT_EQ (playback.current()->session.valuesAt (0.0).beatHz, 5.0);
}

TEST (SessionSlot, TheAudioThreadReadsEverySessionWhileEditsReplaceItWithoutAllocatingOrLocking)
{
    SessionSlot slot;
    const auto entryWithBeat = [] (double beatHz)
    { return std::make_unique<SessionSlot::Entry> (SessionSlot::Entry { session::Session::fixed ({ beatHz, 200.0, -24.0 }), {}, true }); };
    // The slot has to be filled before the thread starts, because the reader uses what it acquires
    // without checking for null.
    slot.put (entryWithBeat (1.0));

    std::atomic<bool> editing { true };
    std::atomic<int> allocations { 0 }, locks { 0 }, wrongValues { 0 }, reads { 0 };

    std::thread audio ([&]
                       {
                           // Made on the audio thread, so it counts what that thread does; the
                           // edits on the main thread allocate a new entry each time and must not
                           // be included.
                           RealtimeGuard guard;
                           auto last = 0.0;

                           while (editing)
                           {
                               // A freed session would read as garbage (or crash): the edits only raise the beat.
                               const auto beat = slot.acquire()->session.valuesAt (0.0).beatHz;
                               // The edits go from 1 to 200 Hz and only upwards, so a value lower
                               // than the last one read, or far above the range, did not come from
                               // a live entry.
                               wrongValues += beat < last || beat > 2000.0 ? 1 : 0;
                               last = beat;
                               ++reads;
                           }

                           // Freeing counts as well as allocating: an old session must not be
                           // released by the reader that happens to use it last.
                           allocations = guard.allocations() + guard.frees();
                           locks = guard.locks(); });

    // Each edit waits for a read of the one before, so that reads and replacements interleave.
    for (int edit = 2; edit <= 200; ++edit)
    {
        // Spins until the count differs from the one noted at the start of the loop, so at least
        // one read completes between two edits.
        for (const auto readsBefore = reads.load(); reads == readsBefore;)
            std::this_thread::yield();

        slot.put (entryWithBeat ((double) edit));
        // One entry may be in the slot while the reader still uses the one before it; older ones
        // must be gone, so memory does not grow with the number of edits.
        EXPECT_LE (slot.numAlive(), 2u);
    }

    editing = false;
    // The thread stores the guard's counts as its last step, so they are complete only after the
    // join.
    audio.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_EQ (wrongValues, 0);
    // There are 199 edits, numbered 2 to 200, and each waited for at least one new read.
    EXPECT_GE (reads, 199);
}

//==============================================================================
TEST (AppRealtime, TheAudioThreadNeitherAllocatesNorLocksInTheAppsOwnPart)
{
    EngineDriver driver;
    const auto session = parsedSession ("0 beat 20 noise pink -40\n0.15 noise brown -30 dB\n0:30 beat 4 jump\n1:00 theta level -40 noise off\n2:00 end\n");
    SessionPlayback playback (driver.engine, driver.processor);
    driver.engine.setSleepTimer (90.0);
    driver.engine.setNoise (noise_and_fades::NoiseColour::pink, -40.0);
    driver.engine.play();
    std::array<float, blockSize> left {}, right {};
    OutputStage stage;
    // Prepared before any guard exists, so the cost of setting up is not counted.
    stage.prepare (sampleRate);
    float* channels[] = { left.data(), right.data() };

    // The times take in the start, a glide, the exact moment of the jump, the part after the noise
    // is switched off, and a point beyond the session's end at 120 s.
    for (const auto seconds : { 0.0, 12.5, 30.0, 45.0, 61.0, 119.0, 200.0 })
    {
        SCOPED_TRACE (seconds);
        // Created after the trace message, which may allocate, so that only the calls below are
        // counted.
        RealtimeGuard guard;
        // Called directly instead of through the engine, so that the app's own part is measured
        // alone and can be held to zero locks.
        playback.driver().applyAt (session, seconds);
        stage.setEars (OutputStage::Ears::leftOnly);
        stage.process (channels, 2, blockSize, 1.0f, 0.5f);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (guard.frees(), 0);
        EXPECT_EQ (guard.locks(), 0);
    }

    // The whole callback: JUCE's processor player takes its own lock and the processor's
    // callback lock (uncontended while the window leaves the processor alone), but nothing on
    // it allocates, also while the session's noise changes colour (at 0.15 s).
    playback.open (session, juce::File ("every-change.kses"));
    // Ten blocks bring the transport to 0.107 s. The 20 guarded blocks that follow reach 0.32 s
    // and so include the change from pink to brown noise.
    driver.run (0.1);

    for (int block = 0; block < 20; ++block)
    {
        RealtimeGuard guard;
        // Plays into the fixed arrays rather than through run, which allocates its output buffer
        // and would be counted.
        driver.playBlock (left.data(), right.data(), blockSize);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (guard.frees(), 0);
    }

    // A pause's fade ends inside a block, which the processor then plays only in part.
    driver.engine.pause();

    // Twice the fade is 2880 frames, so six blocks are played. The fade's 1440 frames end 416
    // frames into the third, which leaves whole blocks after the pause under the guard too.
    for (int block = 0; block * blockSize < framesIn (2 * PlayerEngine::transportFadeSeconds); ++block)
    {
        RealtimeGuard guard;
        driver.playBlock (left.data(), right.data(), blockSize);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (guard.frees(), 0);
    }

    // Confirms that the fade did finish during the guarded blocks, so the partly played block was
    // among those measured.
    EXPECT_TRUE (driver.engine.isPaused());
}
} // namespace
