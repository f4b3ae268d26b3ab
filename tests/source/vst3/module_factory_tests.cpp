// What a VST3 host reads straight from the module's factory: vendor, classes and buses.

#include "vst3_module.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/vsttypes.h>

using namespace Steinberg;

namespace
{
// Each UTF-16 unit is cut to one char, so only ASCII text survives unchanged; the bus names
// compared below are ASCII.
std::string narrow (const Vst::TChar* text)
{
    std::string result;

    for (; *text != 0; ++text)
        result += static_cast<char> (*text);

    return result;
}

class ModuleFactory : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
    // factory without a null check of their own.
    void SetUp() override { ASSERT_NE (module.factory, nullptr) << module.error; }

    Vst3Module module;
    // Initialised from module, so it must stay declared after it.
    IPluginFactory* factory = module.factory;
};

TEST_F (ModuleFactory, FactoryNamesTheVendor)
{
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Halvren");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
}

TEST_F (ModuleFactory, TwoClassesComponentAndController)
{
    IPluginFactory2* factory2 = nullptr;
    // getClassInfo2 belongs to the extended interface, which has to be queried for. The query adds
    // a reference, given back by release() at the end.
    ASSERT_EQ (factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    ASSERT_EQ (factory->countClasses(), 2);

    // The order matters as well as the names: index 0 must be the component and index 1 the
    // controller.
    const char* categories[] = { "Audio Module Class", "Component Controller Class" };

    for (int32 index = 0; index < 2; ++index)
    {
        // Both classes go through the same checks, so the trace adds the index to a failure's
        // message.
        SCOPED_TRACE (index);
        PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (index, &info), kResultOk);

        EXPECT_STREQ (info.category, categories[index]);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (info.name, "Kestrova");
        EXPECT_STREQ (info.vendor, "Halvren");
        EXPECT_STREQ (info.version, JucePlugin_VersionString);
        EXPECT_STREQ (info.subCategories, "Instrument|Synth");
        EXPECT_EQ (info.classFlags, 2u);
        // The SDK bundled with the JUCE in use names itself here.
        EXPECT_STREQ (info.sdkVersion, kVstVersionString);
    }

    factory2->release();
}

TEST_F (ModuleFactory, ComponentHasOneStereoOutputAndAMidiInput)
{
    auto* component = module.create<Vst::IComponent> (0, Vst::IComponent_iid);
    ASSERT_NE (component, nullptr);
    // The buses are read only after initialize(), where a VST3 component sets them up; terminate()
    // pairs with it before the reference is released.
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 0);
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kOutput), 0);

    Vst::BusInfo output;
    ASSERT_EQ (component->getBusInfo (Vst::kAudio, Vst::kOutput, 0, output), kResultOk);
    EXPECT_EQ (narrow (output.name), "Output");
    EXPECT_EQ (output.channelCount, 2);
    EXPECT_EQ (output.busType, Vst::kMain);
    // Tests the one bit, so other flags may be set too.
    EXPECT_NE (output.flags & Vst::BusInfo::kDefaultActive, 0u);

    Vst::BusInfo midi;
    ASSERT_EQ (component->getBusInfo (Vst::kEvent, Vst::kInput, 0, midi), kResultOk);
    EXPECT_EQ (narrow (midi.name), "MIDI Input");
    // For an event bus this counts MIDI channels, not audio channels.
    EXPECT_EQ (midi.channelCount, 16);

    component->terminate();
    component->release();
}
} // namespace
