// Runs the LV2 host-level tests with JUCE's message manager in place and a home folder of their
// own. JUCE's LV2 hosting always reads ~/.lv2 first, and LV2 hosts take the first bundle found
// for a URI: a Kestrova.lv2 installed there would be tested instead of the one this build made.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.getFile().deleteRecursively();
    return result;
}
