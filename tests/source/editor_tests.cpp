// The plug-in window built in the test process: layout, looks, the preset box, the band readout,
// the controls' binding to the parameters, and restores of saved projects while it is open.

#include "editor.h"
#include "message_loop.h"
#include "processor_fixture.h"

#include <gtest/gtest.h>

namespace
{
/** Records which parameters the processor reported to its host. */
struct HostListener : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::Array<int> changed;
};

constexpr int presetIndex = 0, binauralIndex = 2;

/** A processor driven as a host drives it, and the window that it opens. */
class EditorTest : public testing::Test
{
protected:
    void TearDown() override { closeWindow(); }

    /** Opens the window and finds its controls in the order the editor adds them. */
    void openWindow()
    {
        editor.reset (driver.processor.createEditor());
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (editor->getNumChildComponents(), 9);

        presetBox = dynamic_cast<juce::ComboBox*> (editor->getChildComponent (0));
        presetLabel = dynamic_cast<juce::Label*> (editor->getChildComponent (1));
        bandLabel = dynamic_cast<juce::Label*> (editor->getChildComponent (2));

        for (int row = 0; row < 3; ++row)
        {
            sliders[row] = dynamic_cast<juce::Slider*> (editor->getChildComponent (3 + 2 * row));
            captions[row] = dynamic_cast<juce::Label*> (editor->getChildComponent (4 + 2 * row));
            ASSERT_NE (sliders[row], nullptr);
            ASSERT_NE (captions[row], nullptr);
        }

        ASSERT_NE (presetBox, nullptr);
        ASSERT_NE (presetLabel, nullptr);
        ASSERT_NE (bandLabel, nullptr);
    }

    void closeWindow() { editor.reset(); }

    /** The action that the popup posts when the user picks an item. The box shows a copy of its
        menu each time, and the popup posts a copy of the chosen item's action. (JUCE 8's callAsync
        moves from a non-const function it is given: handed the box's own item, it would empty it.)
    */
    std::function<void()> popupAction (int index) const
    {
        const auto shownMenu = *presetBox->getRootMenu();
        juce::PopupMenu::MenuItemIterator item (shownMenu);

        for (int i = 0; i <= index; ++i)
            if (! item.next())
                return {};

        return item.getItem().action;
    }

    /** A pick in the preset box's popup, as the user makes it: the popup reports the chosen
        item by its action, then the box selects it; the window answers on the message thread.
    */
    void pick (int index)
    {
        auto action = popupAction (index);
        ASSERT_NE (action, nullptr);
        juce::MessageManager::callAsync (std::move (action));
        presetBox->setSelectedItemIndex (index, juce::sendNotificationSync);
        deliverWaitingMessages();
    }

    /** A change made by the host, on the message thread or its audio thread, and the messages
        the window then gets.
    */
    void setFromHost (const char* id, float value, bool fromOtherThread)
    {
        if (fromOtherThread)
            runOnOtherThread ([this, id, value]
                              { driver.set (id, value); });
        else
            driver.set (id, value);

        deliverWaitingMessages();
    }

    juce::Slider& binauralSlider() { return *sliders[1]; }

    ProcessorDriver driver;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::ComboBox* presetBox = nullptr;
    juce::Label* presetLabel = nullptr;
    juce::Label* bandLabel = nullptr;
    juce::Slider* sliders[3] {};
    juce::Label* captions[3] {};
};

//==============================================================================
TEST_F (EditorTest, LaysOutAFixedWindowOf540By330)
{
    openWindow();
    EXPECT_EQ (editor->getWidth(), 540);
    EXPECT_EQ (editor->getHeight(), 330);
    EXPECT_FALSE (editor->isResizable());

    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { presetLabel, { 24, 66, 96, 30 } },
        { presetBox, { 132, 66, 378, 30 } },
        { bandLabel, { 24, 108, 492, 24 } },
        { captions[0], { 24, 154, 96, 28 } },
        { sliders[0], { 132, 154, 378, 28 } },
        { captions[1], { 24, 202, 96, 28 } },
        { sliders[1], { 132, 202, 378, 28 } },
        { captions[2], { 24, 250, 96, 28 } },
        { sliders[2], { 132, 250, 378, 28 } },
    };

    for (const auto& [component, bounds] : expected)
    {
        SCOPED_TRACE (component->getName() + " " + bounds.toString());
        EXPECT_EQ (component->getBounds(), bounds);
        EXPECT_TRUE (component->isVisible());
    }

    // The layout follows the editor's width, as the formulas say.
    editor->setSize (600, 330);
    EXPECT_EQ (presetBox->getBounds(), juce::Rectangle<int> (132, 66, 438, 30));
    EXPECT_EQ (bandLabel->getBounds(), juce::Rectangle<int> (24, 108, 552, 24));
    EXPECT_EQ (sliders[2]->getBounds(), juce::Rectangle<int> (132, 250, 438, 28));
}

TEST_F (EditorTest, LabelsSlidersAndColours)
{
    openWindow();
    const auto accent = juce::Colour (0xff4fd1c5);

    EXPECT_EQ (&editor->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (&editor->getLookAndFeel()), nullptr);

    EXPECT_EQ (presetLabel->getText(), "Preset");
    EXPECT_EQ (presetBox->getName(), "");
    EXPECT_EQ (bandLabel->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (bandLabel->findColour (juce::Label::textColourId), accent);
    EXPECT_FLOAT_EQ (bandLabel->getFont().getHeight(), 15.0f);
    EXPECT_FALSE (bandLabel->getFont().isBold());

    const char* rowCaptions[] = { "Tone", "Binaural", "Level" };
    const char* suffixes[] = { " Hz", " Hz", " dB" };
    const char* boxTexts[] = { "200 Hz", "20.0 Hz", "-24.0 dB" };

    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE (rowCaptions[row]);
        auto& slider = *sliders[row];
        EXPECT_EQ (captions[row]->getText(), rowCaptions[row]);
        EXPECT_EQ (captions[row]->getJustificationType(), juce::Justification::centredRight);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
        EXPECT_EQ (slider.getTextBoxWidth(), 76);
        EXPECT_EQ (slider.getTextBoxHeight(), 24);
        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextValueSuffix(), suffixes[row]);
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), boxTexts[row]);
        EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), accent);
        EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), juce::Colour (0xa64fd1c5));
    }
}

/** A line of text as the window draws its title and hint: on the background, in the default
    typeface, fitted and centred on one line. Drawn with the same font and renderer as the
    window, so that the comparison holds with any default font.
*/
juce::Image lineOfText (juce::Rectangle<int> windowBounds, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour, float height)
{
    juce::Image image (juce::Image::ARGB, windowBounds.getWidth(), windowBounds.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1e1e23));
    g.setColour (colour);
#if JUCE_MAJOR_VERSION >= 8
    g.setFont (juce::Font (juce::FontOptions (height)));
#else
    g.setFont (juce::Font (height));
#endif
    g.drawFittedText (text, area, juce::Justification::centred, 1, 0.0f);
    return image;
}

/** The number of pixels in an area where two pictures differ. */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int differing = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return differing;
}

TEST_F (EditorTest, PaintsBackgroundTitleAndHint)
{
    openWindow();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto background = juce::Colour (0xff1e1e23);

    struct Line
    {
        juce::Rectangle<int> area;
        const char* text;
        juce::Colour colour;
        float height;
    };

    const Line lines[] = {
        { { 20, 12, 500, 30 }, "Orlane - Free", juce::Colours::white, 22.0f },
        { { 20, 302, 500, 18 }, "Use stereo headphones at a comfortable volume.", juce::Colour (0xff808080), 12.0f },
    };

    EXPECT_EQ (image.getPixelAt (2, 2), background);
    EXPECT_EQ (image.getPixelAt (537, 327), background);

    for (const auto& line : lines)
    {
        SCOPED_TRACE (line.text);
        const auto expected = lineOfText (editor->getLocalBounds(), line.area, line.text, line.colour, line.height);
        const auto blank = lineOfText (editor->getLocalBounds(), line.area, {}, line.colour, line.height);

        ASSERT_GT (differingPixels (expected, blank, line.area), 50) << "the text draws nothing";
        EXPECT_EQ (differingPixels (image, expected, line.area), 0);
    }
}

TEST_F (EditorTest, OpensOnTheCurrentValuesWithoutChangingThem)
{
    driver.set ("preset", 2.0f);
    driver.set ("baseFreq", 321.0f);
    driver.set ("binauralFreq", 7.5f);
    driver.set ("levelDb", -7.3f);
    HostListener host;
    driver.processor.addListener (&host);

    openWindow();
    driver.processor.removeListener (&host);

    ASSERT_EQ (presetBox->getNumItems(), 3);
    for (int index = 0; index < 3; ++index)
    {
        EXPECT_EQ (presetBox->getItemText (index), presetTable[(size_t) index].name);
        EXPECT_EQ (presetBox->getItemId (index), index + 1);
    }

    EXPECT_EQ (presetBox->getSelectedItemIndex(), 2);
    EXPECT_EQ (sliders[0]->getValue(), driver.get ("baseFreq"));
    EXPECT_EQ (sliders[1]->getValue(), driver.get ("binauralFreq"));
    EXPECT_EQ (sliders[2]->getValue(), driver.get ("levelDb"));
    EXPECT_EQ (sliders[2]->getTextFromValue (sliders[2]->getValue()), "-7.3 dB");
    EXPECT_EQ (bandLabel->getText(), "Theta - meditation  (7.5 Hz)");

    EXPECT_NEAR (driver.get ("binauralFreq"), 7.5f, 1.0e-5f);
    EXPECT_TRUE (host.changed.isEmpty());
}

TEST_F (EditorTest, ReadoutNamesTheBandOfTheBeat)
{
    struct Case
    {
        float hz;
        const char* text;
    };

    const Case cases[] = {
        { 0.5f, "Delta - deep sleep  (0.5 Hz)" },
        { 3.9f, "Delta - deep sleep  (3.9 Hz)" },
        { 4.0f, "Theta - meditation  (4.0 Hz)" },
        { 7.9f, "Theta - meditation  (7.9 Hz)" },
        { 8.0f, "Alpha - calm  (8.0 Hz)" },
        { 12.9f, "Alpha - calm  (12.9 Hz)" },
        { 13.0f, "Beta - focus  (13.0 Hz)" },
        { 29.9f, "Beta - focus  (29.9 Hz)" },
        { 30.0f, "Gamma  (30.0 Hz)" },
        { 40.0f, "Gamma  (40.0 Hz)" },
    };

    openWindow();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        driver.set ("binauralFreq", c.hz);
        EXPECT_FLOAT_EQ ((float) binauralSlider().getValue(), driver.get ("binauralFreq"));
        EXPECT_EQ (bandLabel->getText(), c.text);
    }
}

TEST_F (EditorTest, PresetPickSetsOnlyTheBeatAndTellsTheHost)
{
    struct Case
    {
        int index;
        float beatHz;
        const char* readout;
    };

    const Case cases[] = {
        { 0, 20.0f, "Beta - focus  (20.0 Hz)" },
        { 1, 10.0f, "Alpha - calm  (10.0 Hz)" },
        { 2, 6.0f, "Theta - meditation  (6.0 Hz)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.readout);
        driver.set ("preset", (float) ((c.index + 1) % 3));
        driver.set ("baseFreq", 150.0f);
        driver.set ("binauralFreq", 7.5f);
        driver.set ("levelDb", -12.0f);
        openWindow();
        HostListener host;
        driver.processor.addListener (&host);

        pick (c.index);

        driver.processor.removeListener (&host);
        EXPECT_EQ (driver.get ("preset"), (float) c.index);
        EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), c.beatHz);
        EXPECT_FLOAT_EQ (driver.get ("baseFreq"), 150.0f);
        EXPECT_FLOAT_EQ (driver.get ("levelDb"), -12.0f);
        EXPECT_FLOAT_EQ ((float) binauralSlider().getValue(), c.beatHz);
        EXPECT_EQ (bandLabel->getText(), c.readout);
        EXPECT_TRUE (host.changed.contains (presetIndex));
        EXPECT_TRUE (host.changed.contains (binauralIndex));
        closeWindow();
    }
}

TEST_F (EditorTest, SlidersAndParametersFollowEachOther)
{
    openWindow();
    HostListener host;
    driver.processor.addListener (&host);

    binauralSlider().setValue (12.34, juce::sendNotificationSync);
    sliders[0]->setValue (321.0, juce::sendNotificationSync);
    sliders[2]->setValue (-6.0, juce::sendNotificationSync);

    driver.processor.removeListener (&host);
    EXPECT_NEAR (driver.get ("binauralFreq"), 12.3f, 1.0e-5f);
    EXPECT_FLOAT_EQ (driver.get ("baseFreq"), 321.0f);
    EXPECT_FLOAT_EQ (driver.get ("levelDb"), -6.0f);
    EXPECT_EQ (host.changed, juce::Array<int> ({ 2, 1, 3 }));
    EXPECT_EQ (bandLabel->getText(), "Alpha - calm  (12.3 Hz)");
    EXPECT_EQ (driver.get ("preset"), 0.0f);

    driver.set ("baseFreq", 440.0f);
    driver.set ("levelDb", -48.5f);
    driver.set ("binauralFreq", 33.3f);
    EXPECT_FLOAT_EQ ((float) sliders[0]->getValue(), 440.0f);
    EXPECT_FLOAT_EQ ((float) sliders[2]->getValue(), -48.5f);
    EXPECT_EQ (bandLabel->getText(), "Gamma  (33.3 Hz)");
    EXPECT_EQ (presetBox->getSelectedItemIndex(), 0);
}

TEST_F (EditorTest, HostPresetChangeWhileOpenSetsTheBeat)
{
    openWindow();

    for (const auto fromOtherThread : { false, true })
    {
        SCOPED_TRACE (fromOtherThread ? "from the audio thread" : "on the message thread");
        driver.set ("binauralFreq", 7.5f);
        driver.set ("baseFreq", 321.0f);

        setFromHost ("preset", fromOtherThread ? 2.0f : 1.0f, fromOtherThread);

        EXPECT_EQ (presetBox->getSelectedItemIndex(), fromOtherThread ? 2 : 1);
        EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), fromOtherThread ? 6.0f : 10.0f);
        EXPECT_FLOAT_EQ (driver.get ("baseFreq"), 321.0f);
    }

    EXPECT_EQ (bandLabel->getText(), "Theta - meditation  (6.0 Hz)");
}

TEST_F (EditorTest, BeatSetAfterAPresetBeforeTheWindowsStepStays)
{
    // A command line's "--set preset=meditation --set binauralFreq=8", or a host that sends
    // both: the preset shows, and the later beat is the one that plays.
    openWindow();

    for (const auto fromOtherThread : { false, true })
    {
        SCOPED_TRACE (fromOtherThread ? "from the audio thread" : "on the message thread");
        auto setPresetThenBeat = [this, preset = fromOtherThread ? 1.0f : 2.0f]
        {
            driver.set ("preset", preset);
            driver.set ("binauralFreq", 8.0f);
        };

        if (fromOtherThread)
            runOnOtherThread (setPresetThenBeat);
        else
            setPresetThenBeat();

        deliverWaitingMessages();
        EXPECT_EQ (presetBox->getSelectedItemIndex(), fromOtherThread ? 1 : 2);
        EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 8.0f);
        EXPECT_EQ (bandLabel->getText(), "Alpha - calm  (8.0 Hz)");
    }

    // Nothing is left behind that would swallow a later choice of a preset.
    setFromHost ("preset", 0.0f, false);
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 20.0f);
}

TEST_F (EditorTest, BeatIsSetOutsideTheHostsParameterCallback)
{
    // A host hears of a change made inside its own call for another parameter only through a
    // later message: the window sets the beat after the host's change of "preset" returns.
    openWindow();
    HostListener host;
    driver.processor.addListener (&host);

    driver.set ("preset", 1.0f);
    EXPECT_EQ (host.changed, juce::Array<int> ({ presetIndex }));
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 20.0f);

    deliverWaitingMessages();
    driver.processor.removeListener (&host);
    EXPECT_EQ (host.changed, juce::Array<int> ({ presetIndex, binauralIndex }));
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 10.0f);
}

TEST_F (EditorTest, RepickingTheShownPresetAppliesItAgain)
{
    openWindow();
    pick (0);
    driver.set ("binauralFreq", 15.0f);

    pick (0);

    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 20.0f);
    EXPECT_EQ (bandLabel->getText(), "Beta - focus  (20.0 Hz)");
}

TEST_F (EditorTest, PickArrivingAfterTheWindowClosedIsDropped)
{
    // The popup reports a pick with a later message; the host may close the window first.
    openWindow();
    driver.set ("binauralFreq", 7.5f);
    auto action = popupAction (0);
    ASSERT_NE (action, nullptr);
    juce::MessageManager::callAsync (std::move (action));

    closeWindow();
    deliverWaitingMessages();

    EXPECT_NEAR (driver.get ("binauralFreq"), 7.5f, 1.0e-5f);
}

TEST_F (EditorTest, PresetChangeAfterTheWindowClosedLeavesTheBeat)
{
    openWindow();
    setFromHost ("preset", 1.0f, false);
    // A change still on its way when the window closes is dropped with it.
    runOnOtherThread ([this]
                      { driver.set ("preset", 2.0f); });
    closeWindow();
    driver.set ("binauralFreq", 7.5f);

    for (const auto fromOtherThread : { false, true })
    {
        setFromHost ("preset", fromOtherThread ? 0.0f : 1.0f, fromOtherThread);
        EXPECT_NEAR (driver.get ("binauralFreq"), 7.5f, 1.0e-5f);
    }
}

//==============================================================================
/** A project saved at preset 2 with a beat that is not the preset's, with the "preset" entry
    moved to the front or the back of the saved tree.
*/
juce::MemoryBlock savedProject (bool presetLast, float beatHz = 7.5f)
{
    ProcessorDriver source;
    source.set ("preset", 2.0f);
    source.set ("baseFreq", 321.0f);
    source.set ("binauralFreq", beatHz);
    source.set ("levelDb", -7.3f);

    juce::MemoryBlock block;
    source.processor.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto* preset = xml->getChildByAttribute ("id", "preset");
    xml->removeChildElement (preset, false);

    if (presetLast)
        xml->addChildElement (preset);
    else
        xml->insertChildElement (preset, 0);

    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

struct RestoreCase
{
    const char* name;
    bool presetLast;
    bool windowOpen;
    bool fromOtherThread;
};

void PrintTo (const RestoreCase& restoreCase, std::ostream* stream)
{
    *stream << restoreCase.name;
}

class RestoreTest : public EditorTest,
                    public testing::WithParamInterface<RestoreCase>
{
protected:
    void restore (const juce::MemoryBlock& block)
    {
        auto call = [this, &block]
        { driver.processor.setStateInformation (block.getData(), (int) block.getSize()); };

        if (GetParam().fromOtherThread)
            runOnOtherThread (call);
        else
            call();

        deliverWaitingMessages();
    }

    void setFromHost (const char* id, float value) { EditorTest::setFromHost (id, value, GetParam().fromOtherThread); }
};

TEST_P (RestoreTest, ReproducesEverySavedValueAndLaterPicksStillSetTheBeat)
{
    const auto block = savedProject (GetParam().presetLast);

    if (GetParam().windowOpen)
        openWindow();

    restore (block);

    EXPECT_EQ (driver.get ("preset"), 2.0f);
    EXPECT_FLOAT_EQ (driver.get ("baseFreq"), 321.0f);
    EXPECT_NEAR (driver.get ("binauralFreq"), 7.5f, 1.0e-5f);
    EXPECT_NEAR (driver.get ("levelDb"), -7.3f, 1.0e-5f);

    if (! GetParam().windowOpen)
        openWindow();

    EXPECT_EQ (presetBox->getSelectedItemIndex(), 2);
    EXPECT_EQ (bandLabel->getText(), "Theta - meditation  (7.5 Hz)");

    // The restore leaves nothing behind that would swallow a later choice of a preset.
    pick (1);
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 10.0f);
    setFromHost ("preset", 2.0f);
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 6.0f);
    setFromHost ("binauralFreq", 7.5f);
    pick (0);
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 20.0f);
    pick (2);
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 6.0f);
}

std::string nameOfCase (const testing::TestParamInfo<RestoreCase>& testCase)
{
    return testCase.param.name;
}

INSTANTIATE_TEST_SUITE_P (Restores,
                          RestoreTest,
                          testing::Values (RestoreCase { "PresetFirstClosedMessageThread", false, false, false },
                                           RestoreCase { "PresetLastClosedMessageThread", true, false, false },
                                           RestoreCase { "PresetFirstOpenMessageThread", false, true, false },
                                           RestoreCase { "PresetLastOpenMessageThread", true, true, false },
                                           RestoreCase { "PresetFirstClosedOtherThread", false, false, true },
                                           RestoreCase { "PresetLastClosedOtherThread", true, false, true },
                                           RestoreCase { "PresetFirstOpenOtherThread", false, true, true },
                                           RestoreCase { "PresetLastOpenOtherThread", true, true, true }),
                          nameOfCase);

TEST_F (EditorTest, HostPresetChangeAfterARestoreSetsTheBeat)
{
    // The host's automation of "preset" right after a restore, before the window followed it,
    // is a change like any other.
    openWindow();
    const auto block = savedProject (true);

    runOnOtherThread ([&]
                      {
                          driver.processor.setStateInformation (block.getData(), (int) block.getSize());
                          driver.set ("preset", 0.0f); });
    deliverWaitingMessages();

    EXPECT_EQ (presetBox->getSelectedItemIndex(), 0);
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 20.0f);
    pick (2);
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 6.0f);
}

TEST_F (EditorTest, RestoreBeforeTheWindowOpenedChangesNothingLater)
{
    const auto block = savedProject (true);

    runOnOtherThread ([&]
                      {
                          driver.processor.setStateInformation (block.getData(), (int) block.getSize());
                          driver.set ("preset", 0.0f); });
    openWindow();
    deliverWaitingMessages();
    EXPECT_NEAR (driver.get ("binauralFreq"), 7.5f, 1.0e-5f);

    pick (2);
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 6.0f);
}

TEST_F (EditorTest, RestoreOfTheCurrentPresetKeepsTheSavedBeat)
{
    driver.set ("preset", 2.0f);
    openWindow();
    const auto block = savedProject (true, 31.4f);

    driver.processor.setStateInformation (block.getData(), (int) block.getSize());
    deliverWaitingMessages();

    EXPECT_NEAR (driver.get ("binauralFreq"), 31.4f, 1.0e-5f);
    EXPECT_EQ (bandLabel->getText(), "Gamma  (31.4 Hz)");
    pick (2);
    EXPECT_FLOAT_EQ (driver.get ("binauralFreq"), 6.0f);
}

TEST_F (EditorTest, RestoreAfterAPresetChangeOnItsWayKeepsTheSavedBeat)
{
    // The host automates "preset" and then reloads a project before the window has answered:
    // the project's beat stays, whichever preset it holds.
    for (const auto savedPreset : { 2.0f, 0.0f })
    {
        SCOPED_TRACE (savedPreset);
        driver.set ("preset", 1.0f);
        openWindow();
        auto block = savedProject (true);

        if (savedPreset == 0.0f)
            block = [&]
            {
                ProcessorDriver source;
                source.set ("binauralFreq", 7.5f);
                juce::MemoryBlock saved;
                source.processor.getStateInformation (saved);
                return saved;
            }();

        runOnOtherThread ([&]
                          {
                              driver.set ("preset", 2.0f);
                              driver.processor.setStateInformation (block.getData(), (int) block.getSize()); });
        deliverWaitingMessages();

        EXPECT_EQ (driver.get ("preset"), savedPreset);
        EXPECT_NEAR (driver.get ("binauralFreq"), 7.5f, 1.0e-5f);
        closeWindow();
    }
}

TEST_F (EditorTest, PresetIsNotAppliedWhileARestoreHoldsTheLock)
{
    // A restore on another thread, from its start to its end, and the window's answer to an
    // earlier change of "preset" never interleave: the answer waits, then sees the restore.
    openWindow();
    driver.set ("binauralFreq", 7.5f);
    const auto beatBefore = driver.get ("binauralFreq");
    const auto block = savedProject (true);
    runOnOtherThread ([this]
                      { driver.set ("preset", 0.0f); });

    std::atomic<bool> locked { false }, beatChangedWhileLocked { false };
    std::thread restorer ([&]
                          {
                              const juce::ScopedLock lock (driver.processor.presetChangeLock);
                              locked = true;
                              // Long enough for the message thread to reach the window's answer.
                              const auto until = juce::Time::getMillisecondCounter() + 300;

                              while (juce::Time::getMillisecondCounter() < until)
                                  beatChangedWhileLocked = beatChangedWhileLocked || driver.get ("binauralFreq") != beatBefore;

                              driver.processor.setStateInformation (block.getData(), (int) block.getSize()); });

    while (! locked)
        std::this_thread::yield();

    deliverWaitingMessages();
    restorer.join();
    deliverWaitingMessages();

    EXPECT_FALSE (beatChangedWhileLocked.load());
    EXPECT_NEAR (driver.get ("binauralFreq"), 7.5f, 1.0e-5f);
    EXPECT_EQ (driver.get ("preset"), 2.0f);
}
} // namespace
