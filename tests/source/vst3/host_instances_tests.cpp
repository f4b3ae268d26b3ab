// Many instances of the built module in one process, processed from several threads at once.

#include "module_path.h"
#include "plugin_host.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Loads 32 instances of the built module, gives each its own tone, beat and level, and runs them
// from four threads to show that none disturbs another. The settings are computed from the
// instance number, once to set the parameters and again to check the recorded output, so nothing
// is stored between. Loading, measuring and release stay on the test's own thread; the workers do
// the processing in between.
struct Settings
{
    int tone;
    double beat, levelDb;
};

// Instance 0 gets 110 Hz, a 0.5 Hz beat and -3 dB; instance 31 gets 482 Hz, 37.7 Hz and -49.5 dB.
// No value repeats, so a mix-up shows when measured.
Settings settingsFor (int instance)
{
    return { 110 + instance * 12, 0.5 + instance * 1.2, -3.0 - instance * 1.5 };
}

TEST (ManyInstances, EachPlaysItsOwnFrequenciesAndLevel)
{
    constexpr int numInstances = 32, numThreads = 4, blockSize = 256;
    constexpr double sampleRate = 48000.0;
    constexpr int numSamples = 188 * blockSize; // about a second

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    // Sized once and never grown, because each plug-in holds a pointer to its element.
    std::vector<plugin_host::Transport> transports (numInstances);

    for (int i = 0; i < numInstances; ++i)
    {
        juce::String error;
        auto plugin = plugin_host::loadPlugin (builtModule(), sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;

        const auto s = settingsFor (i);
        ASSERT_TRUE (plugin_host::setParameter (*plugin, "baseFreq", juce::String (s.tone)));
        ASSERT_TRUE (plugin_host::setParameter (*plugin, "binauralFreq", juce::String (s.beat, 1)));
        ASSERT_TRUE (plugin_host::setParameter (*plugin, "levelDb", juce::String (s.levelDb, 1)));
        plugin->setPlayHead (&transports[(size_t) i]);
        plugin->prepareToPlay (sampleRate, blockSize);
        instances.push_back (std::move (plugin));
    }

    std::vector<juce::AudioBuffer<float>> outputs ((size_t) numInstances, juce::AudioBuffer<float> (2, numSamples));
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&, t]
                              {
                                  juce::AudioBuffer<float> block (2, blockSize);
                                  juce::MidiBuffer midi;

                                  for (int start = 0; start < numSamples; start += blockSize)
                                  {
                                      // Thread 1 takes instances 1, 5, 9 and so on to 29. No two
                                      // threads share a plug-in, transport or output buffer, so no
                                      // lock is needed.
                                      for (int i = t; i < numInstances; i += numThreads)
                                      {
                                          instances[(size_t) i]->processBlock (block, midi);
                                          transports[(size_t) i].advance (blockSize);

                                          for (int channel = 0; channel < 2; ++channel)
                                              outputs[(size_t) i].copyFrom (channel, start, block, channel, 0, blockSize);
                                      }
                                  } });
    }

    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < numInstances; ++i)
    {
        SCOPED_TRACE (i);
        const auto s = settingsFor (i);
        const auto& out = outputs[(size_t) i];
        const auto n = (size_t) numSamples;

        EXPECT_NEAR (tone_analysis::measureFrequency (out.getReadPointer (0), n, sampleRate).value_or (0.0), s.tone, 0.001);
        // The beat was sent as text with one decimal, so the expected value is rounded alike:
        // instance 1 gives 122 + 1.7 = 123.7 Hz.
        EXPECT_NEAR (tone_analysis::measureFrequency (out.getReadPointer (1), n, sampleRate).value_or (0.0), s.tone + std::round (s.beat * 10.0) / 10.0, 0.001);
        EXPECT_NEAR (tone_analysis::peakLevel (out.getReadPointer (0), n), juce::Decibels::decibelsToGain (s.levelDb), 0.0001);
    }

    // The transports are declared after the instances and destroyed before them, so the pointers
    // are cleared here.
    for (auto& plugin : instances)
    {
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
    }
}
} // namespace
