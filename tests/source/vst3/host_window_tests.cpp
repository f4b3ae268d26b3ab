// The built module's window, opened through JUCE's VST3 hosting in a real window on the X
// display, as a DAW opens it: its size, its picture on the screen, opening and closing it while
// audio runs, and restoring a project while it is open.
//
// With KESTROVA_SCREENSHOT set to a file name, HostWindow.ShowsTheEditorOnScreen writes the
// window's picture there (scripts/screenshot.sh).

#include "host_state.h"
#include "hosted_plugin.h"
#include "message_loop.h"
#include "tone_analysis.h"
#include "x11_screen.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <map>

namespace
{
constexpr auto sampleRate = HostedPluginTest::sampleRate;
constexpr auto blockSize = HostedPluginTest::blockSize;

// Tests run in parallel on one display, each in its own place so that no window covers another.
const juce::Point<int> screenshotPosition { 40, 30 }, cyclePosition { 700, 30 }, restorePosition { 40, 420 },
    reloadPosition { 700, 420 };

class HostWindow : public HostedPluginTest
{
protected:
    HostWindow() : HostedPluginTest (loadBuiltModule) {}

    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

        ASSERT_TRUE (x11_screen::isAvailable()) << "cannot open the X display";
        x11_screen::installErrorHandler();
        HostedPluginTest::SetUp();
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessages();
        HostedPluginTest::TearDown();
    }

    /** Opens the plug-in's view in a top-level window, as a host does, and runs the message
        loop for the given time once the window is on the screen.
    */
    void openWindow (juce::Point<int> position, int messageLoopMilliseconds = 0)
    {
        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (position);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this]
                                { return editor->getPeer() != nullptr && editor->isShowing(); }));
        pumpMessages (messageLoopMilliseconds);
    }

    void closeWindow()
    {
        editor.reset();
        pumpMessages (20);
    }

    /** A change made in the host: its audio thread passes it to the plug-in with the next
        block; the plug-in's window follows on the message thread.
    */
    void setFromHost (const char* id, const char* value)
    {
        ASSERT_TRUE (plugin_host::setParameter (*plugin, id, value));
        runOnOtherThread ([this]
                          { render (blockSize); });
    }

    /** Runs the message loop until the host shows the beat, as the window's answer to a preset. */
    void expectHostShowsBeat (const char* text)
    {
        EXPECT_TRUE (pumpUntil ([&]
                                { return textOf ("binauralFreq") == text; }))
            << "the host shows " << textOf ("binauralFreq") << " Hz, not " << text;
    }

    juce::String textOf (const char* id) { return plugin_host::findParameter (*plugin, id)->getCurrentValueAsText(); }

    /** The four values as the host shows them. */
    std::map<juce::String, juce::String> hostTexts()
    {
        std::map<juce::String, juce::String> texts;

        for (const auto* id : parameterIDs)
            texts[id] = textOf (id);

        return texts;
    }

    /** The four values the plug-in's processor holds, read from the state block it saves. */
    std::map<juce::String, float> processorValues()
    {
        juce::MemoryBlock block;
        plugin->getStateInformation (block);
        const auto values = host_state::valuesIn (host_state::componentStateIn (block));
        EXPECT_EQ (values.size(), 4u) << "the processor's state holds no values";
        return values;
    }

    /** Runs the message loop until the condition holds or a generous deadline passes. */
    template <typename Condition>
    bool pumpUntil (Condition&& condition, int deadlineMilliseconds = 5000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            pumpMessages (5);
        }

        return true;
    }

    static constexpr const char* parameterIDs[] = { "preset", "baseFreq", "binauralFreq", "levelDb" };

    struct Sound
    {
        double leftHz, rightHz;
        float peak;
    };

    /** What a listener hears once the level has settled, rendered on an audio thread. */
    Sound listen()
    {
        juce::AudioBuffer<float> audio;
        runOnOtherThread ([&]
                          {
                              render (9600);
                              audio = render (48000); });
        const auto samples = static_cast<size_t> (audio.getNumSamples());
        return { tone_analysis::measureFrequency (audio.getReadPointer (0), samples, sampleRate).value_or (0.0),
                 tone_analysis::measureFrequency (audio.getReadPointer (1), samples, sampleRate).value_or (0.0),
                 tone_analysis::peakLevel (audio.getReadPointer (0), samples) };
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** The share of pixels in an area whose colour is within a distance (summed over red, green
    and blue) of a colour. */
double shareOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int matching = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const auto distance = std::abs (pixel.getRed() - colour.getRed()) + std::abs (pixel.getGreen() - colour.getGreen())
                                  + std::abs (pixel.getBlue() - colour.getBlue());
            matching += distance <= tolerance ? 1 : 0;
        }
    }

    return (double) matching / (double) (area.getWidth() * area.getHeight());
}

const auto windowBackground = juce::Colour (0xff1e1e23);

/** The number of pixels in an area that are not the window's background: something is drawn there. */
int drawnPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return juce::roundToInt ((1.0 - shareOf (image, area, windowBackground, 0)) * area.getWidth() * area.getHeight());
}

const juce::Rectangle<int> titleArea { 20, 12, 500, 30 }, bandArea { 24, 108, 492, 24 }, hintArea { 20, 302, 500, 18 };

//==============================================================================
TEST_F (HostWindow, ShowsTheEditorOnScreen)
{
    openWindow (screenshotPosition);

    EXPECT_EQ (editor->getWidth(), 540);
    EXPECT_EQ (editor->getHeight(), 330);
    ASSERT_NE (editor->getPeer(), nullptr);

    // The plug-in draws into its own X window inside the host's; only the X server's pixels show
    // it, once the window is mapped and painted.
    const auto screenBounds = editor->getScreenBounds();
    EXPECT_EQ (screenBounds.getWidth(), 540);
    EXPECT_EQ (screenBounds.getHeight(), 330);
    juce::Image picture;
    const auto painted = pumpUntil ([&]
                                    {
                                        picture = x11_screen::grab (screenBounds);
                                        return picture.getPixelAt (3, 3) == windowBackground && drawnPixels (picture, titleArea) > 0; });
    ASSERT_TRUE (painted) << "the window was not painted on the screen";

    EXPECT_EQ (picture.getPixelAt (536, 326), windowBackground);
    // What the texts say is checked in the window built in-process; here, that they reach the screen.
    EXPECT_GT (drawnPixels (picture, titleArea), 20) << "no title";
    EXPECT_GT (drawnPixels (picture, bandArea), 20) << "no band readout";
    EXPECT_GT (drawnPixels (picture, hintArea), 20) << "no hint line";
    EXPECT_EQ (shareOf (picture, hintArea, juce::Colours::white, 200), 0.0) << "the hint is too bright";
    EXPECT_GT (shareOf (picture, titleArea, juce::Colours::white, 200), 0.0) << "the title is not white";

    const auto accent = juce::Colour (0xff4fd1c5);

    for (const auto rowY : { 154, 202, 250 })
        EXPECT_GT (shareOf (picture, { 132, rowY, 300, 28 }, accent, 6), 0.005) << "no slider thumb at y = " << rowY;

    const auto path = juce::SystemStats::getEnvironmentVariable ("KESTROVA_SCREENSHOT", {});

    if (path.isNotEmpty())
    {
        juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));
    }
}

TEST_F (HostWindow, OpensAndClosesAHundredTimesWhileAudioRuns)
{
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<float> loudest { 0.0f };

    const auto valuesBefore = [this]
    {
        juce::Array<float> values;

        for (auto* parameter : plugin->getParameters())
            values.add (parameter->getValue());

        return values;
    }();

    // Heap use after a first few windows: caches (fonts, glyphs, the X connection) are filled.
    for (int warmUp = 0; warmUp < 5; ++warmUp)
    {
        openWindow (cyclePosition, 20);
        closeWindow();
    }

    pumpMessages (200);
    const auto heapBefore = mallinfo2().uordblks;
    openWindow (cyclePosition, 20);
    const auto windowFootprint = (long long) mallinfo2().uordblks - (long long) heapBefore;
    closeWindow();

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> block (2, blockSize);
                           juce::MidiBuffer midi;

                           while (! stop)
                           {
                               plugin->processBlock (block, midi);
                               transport.advance (blockSize);
                               loudest = std::max (loudest.load(), block.getMagnitude (0, blockSize));
                               ++blocks;
                               std::this_thread::sleep_for (std::chrono::milliseconds (2));
                           } });

    for (int round = 0; round < 100; ++round)
    {
        openWindow (cyclePosition, 20);
        ASSERT_EQ (editor->getWidth(), 540) << "round " << round;
        ASSERT_EQ (editor->getHeight(), 330) << "round " << round;
        closeWindow();
    }

    stop = true;
    audio.join();
    pumpMessages (200);
    const auto heapAfter = mallinfo2().uordblks;

    EXPECT_GT (blocks.load(), 100);
    EXPECT_NEAR (loudest.load(), 0.0631f, 0.001f);

    for (int index = 0; index < valuesBefore.size(); ++index)
        EXPECT_EQ (plugin->getParameters()[index]->getValue(), valuesBefore[index]) << "parameter " << index;

    // An open window takes about 20 kB on the heap, so a hundred windows left behind would be
    // about 2 MB. The heap grows by up to about 100 kB anyway: the host's X event queue keeps
    // the events that destroying the host's X windows brings (JUCE's XEmbedComponent).
    const auto growth = (long long) heapAfter - (long long) heapBefore;
#ifdef KESTROVA_SANITIZED
    // The sanitizers' allocators keep their own books (mallinfo sees none of it); leaks are
    // their own report there.
    juce::ignoreUnused (growth, windowFootprint);
#else
    EXPECT_GT (windowFootprint, 4096) << "the heap measurement does not see an open window";
    EXPECT_LT (growth, 25 * windowFootprint) << "heap grew by " << growth << " bytes over 100 windows of "
                                             << windowFootprint << " bytes";
    RecordProperty ("heapGrowthBytes", (int) growth);
    RecordProperty ("windowFootprintBytes", (int) windowFootprint);
#endif
    EXPECT_EQ (x11_screen::errorsOtherThanBadAtom(), 0);
}

TEST_F (HostWindow, RestoreWithTheWindowOpenReproducesTheSavedProject)
{
    openWindow (restorePosition);
    setFromHost ("preset", "2");
    setFromHost ("baseFreq", "321");
    setFromHost ("binauralFreq", "7.5");
    setFromHost ("levelDb", "-7.3");

    juce::MemoryBlock project;
    plugin->getStateInformation (project);

    auto restore = [&]
    { plugin->setStateInformation (project.getData(), (int) project.getSize()); };

    for (const auto fromOtherThread : { false, true })
    {
        SCOPED_TRACE (fromOtherThread ? "restored from another thread" : "restored on the message thread");

        // The user moves away from the project's settings before reloading it.
        setFromHost ("preset", "0");
        expectHostShowsBeat ("20.0");
        setFromHost ("baseFreq", "200");
        setFromHost ("levelDb", "-24");
        ASSERT_NEAR (listen().rightHz, 220.0, 0.001);

        if (fromOtherThread)
            runOnOtherThreadWhileDispatching (restore);
        else
            restore();

        // Long enough for anything still on its way to change the restored values.
        pumpMessages (200);

        EXPECT_EQ (textOf ("preset"), "Meditation (Theta 6 Hz)");
        EXPECT_EQ (textOf ("binauralFreq"), "7.5");
        const auto sound = listen();
        EXPECT_NEAR (sound.leftHz, 321.0, 0.001);
        EXPECT_NEAR (sound.rightHz, 328.5, 0.001);
        EXPECT_NEAR (sound.peak, juce::Decibels::decibelsToGain (-7.3f), 0.0005f);
    }

    // The window's preset handler still follows the host's automation of "preset".
    setFromHost ("preset", "1");
    expectHostShowsBeat ("10.0");
    EXPECT_NEAR (listen().rightHz - 321.0, 10.0, 0.001);
    setFromHost ("preset", "2");
    expectHostShowsBeat ("6.0");
    EXPECT_NEAR (listen().rightHz - 321.0, 6.0, 0.001);
}

TEST_F (HostWindow, HostAutomationOfPresetSetsTheBeatOnlyWhileTheWindowIsOpen)
{
    struct Change
    {
        const char* path;
        bool fromAudioThread;
        const char* preset;
        const char* beatText;
    };

    // While playing, the change reaches the plug-in on the audio thread; while stopped, through
    // its edit controller on the message thread.
    const Change changes[] = {
        { "audio thread", true, "1", "10.0" },
        { "edit controller", false, "2", "6.0" },
        { "audio thread", true, "0", "20.0" },
    };

    const auto setPreset = [this] (const Change& change)
    {
        transport.playing = change.fromAudioThread;

        if (change.fromAudioThread)
        {
            runOnOtherThread ([&]
                              {
                                  plugin_host::setParameter (*plugin, "preset", change.preset);
                                  render (blockSize); });
        }
        else
        {
            // JUCE's client applies the edit controller's changes only once a block has told it
            // that the transport stopped.
            runOnOtherThread ([this]
                              { render (blockSize); });
            plugin_host::setParameter (*plugin, "preset", change.preset);
        }
    };

    openWindow (reloadPosition);

    for (const auto& change : changes)
    {
        SCOPED_TRACE (juce::String (change.path) + ", preset " + change.preset);
        setFromHost ("binauralFreq", "7.5");
        setPreset (change);

        EXPECT_TRUE (pumpUntil ([&]
                                { return textOf ("binauralFreq") == change.beatText
                                         && processorValues()["binauralFreq"] == (float) juce::String (change.beatText).getDoubleValue(); }))
            << "host shows " << textOf ("binauralFreq") << " Hz, preset " << textOf ("preset") << "; the processor holds "
            << processorValues()["binauralFreq"] << " Hz, preset " << processorValues()["preset"];
    }

    closeWindow();
    setFromHost ("binauralFreq", "7.5");
    const auto before = processorValues();

    for (const auto& change : changes)
    {
        SCOPED_TRACE (juce::String ("no window, ") + change.path + ", preset " + change.preset);
        setPreset (change);
        pumpMessages (300);
        EXPECT_EQ (textOf ("binauralFreq"), "7.5");
        EXPECT_EQ (processorValues()["binauralFreq"], before.at ("binauralFreq"));
    }
}

//==============================================================================
/** How a project reaches the plug-in, or how the user comes back to a window. */
enum class Reload
{
    restoreThenOpen,
    pickSetCloseReopen,
    restoreWhileOpen,
    restoreOnOtherThreadThenOpen
};

class HostWindowReload : public HostWindow,
                         public testing::WithParamInterface<std::tuple<Reload, int>>
{
protected:
    /** A project at preset "Meditation (Theta 6 Hz)" with a beat that is not the preset's. */
    void setProjectValues()
    {
        setFromHost ("preset", "2");

        if (editor != nullptr)
            expectHostShowsBeat ("6.0");

        setFromHost ("baseFreq", "321");
        setFromHost ("binauralFreq", "7.5");
        setFromHost ("levelDb", "-7.3");
    }

    void moveAway()
    {
        setFromHost ("preset", "0");
        setFromHost ("baseFreq", "200");
        setFromHost ("binauralFreq", "20");
        setFromHost ("levelDb", "-24");
    }

    void restore (const juce::MemoryBlock& project, bool fromOtherThread)
    {
        auto call = [&]
        { plugin->setStateInformation (project.getData(), (int) project.getSize()); };

        if (fromOtherThread)
            runOnOtherThreadWhileDispatching (call);
        else
            call();
    }
};

TEST_P (HostWindowReload, KeepsWhatWasSavedOrSet)
{
    const auto [reload, settle] = GetParam();
    const auto userWorksInTheWindow = reload == Reload::pickSetCloseReopen;

    if (userWorksInTheWindow)
        openWindow (reloadPosition);

    setProjectValues();
    juce::MemoryBlock project;
    plugin->getStateInformation (project);
    const auto expectedValues = processorValues();
    const auto expectedTexts = hostTexts();
    ASSERT_EQ (expectedTexts.at ("binauralFreq"), "7.5");
    ASSERT_EQ (expectedTexts.at ("preset"), "Meditation (Theta 6 Hz)");

    switch (reload)
    {
        case Reload::restoreThenOpen:
            moveAway();
            restore (project, false);
            openWindow (reloadPosition, settle);
            break;
        case Reload::pickSetCloseReopen:
            closeWindow();
            openWindow (reloadPosition, settle);
            break;
        case Reload::restoreWhileOpen:
            moveAway();
            openWindow (reloadPosition);
            restore (project, false);
            pumpMessages (settle);
            break;
        case Reload::restoreOnOtherThreadThenOpen:
            moveAway();
            restore (project, true);
            openWindow (reloadPosition, settle);
            break;
    }

    EXPECT_EQ (processorValues(), expectedValues);
    EXPECT_EQ (hostTexts(), expectedTexts);

    // Nothing is left on its way that would change them later.
    pumpMessages (200);
    EXPECT_EQ (processorValues(), expectedValues);
    EXPECT_EQ (hostTexts(), expectedTexts);
}

std::string nameOfReload (const testing::TestParamInfo<std::tuple<Reload, int>>& info)
{
    const char* names[] = { "RestoreThenOpen", "PickSetCloseReopen", "RestoreWhileOpen", "RestoreOnOtherThreadThenOpen" };
    return std::string (names[(int) std::get<0> (info.param)]) + "Settle" + std::to_string (std::get<1> (info.param)) + "ms";
}

INSTANTIATE_TEST_SUITE_P (HostWindow,
                          HostWindowReload,
                          testing::Combine (testing::Values (Reload::restoreThenOpen,
                                                             Reload::pickSetCloseReopen,
                                                             Reload::restoreWhileOpen,
                                                             Reload::restoreOnOtherThreadThenOpen),
                                            testing::Values (0, 100, 500)),
                          nameOfReload);
} // namespace
