// The session driver on the audio thread neither allocates nor frees, and takes no lock beyond
// JUCE's own: setting the processor's parameters in this process, and a module's through JUCE's
// hosting (whose hosted parameter asks the message manager, under its thread-ID mutex, whether
// it runs on the message thread before it queues the change for the module's edit controller).

#include "module_path.h"
#include "plugin_host.h"
#include "processor.h"
#include "realtime_guard.h"
#include "session_driver.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
/** Plays a session's values through the driver on a thread of its own, as an audio thread. */
void expectRealtimeSafe (SessionDriver& driver, int locksPerChange)
{
    auto parsed = session::parse ("0 beat 20 tone 200\n0:30 beat 4 jump level -6\n1:00 theta tone 431 level -40\n2:00 end\n", "test.kses");
    ASSERT_TRUE (parsed) << parsed.error;
    const auto& session = *parsed.session;

    std::thread audioThread ([&]
                             {
                                 auto previous = session.valuesAt (-1.0);

                                 for (const auto seconds : { 0.0, 12.5, 30.0, 45.0, 61.0, 119.0, 200.0 })
                                 {
                                     SCOPED_TRACE (seconds);
                                     const auto values = session.valuesAt (seconds);
                                     auto changes = 0;

                                     for (auto setting : session::allSettings)
                                         changes += values.get (setting) != previous.get (setting) ? 1 : 0;

                                     RealtimeGuard guard;
                                     driver.applyAt (session, seconds);
                                     EXPECT_EQ (guard.allocations(), 0);
                                     EXPECT_EQ (guard.frees(), 0);
                                     EXPECT_EQ (guard.locks(), changes * locksPerChange);
                                     previous = values;
                                 } });
    audioThread.join();
}
} // namespace

TEST (RealtimeSessionDriver, SettingTheProcessorsParameters)
{
    OrlaneAudioProcessor processor;
    juce::String error;
    auto driver = SessionDriver::find (processor.parameters, error);
    ASSERT_NE (driver, nullptr) << error;
    expectRealtimeSafe (*driver, 0);
}

TEST (RealtimeSessionDriver, SettingAHostedModulesParameters)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto module = plugin_host::loadPlugin (builtModule(), 48000.0, 512, error);
    ASSERT_NE (module, nullptr) << error;
    auto driver = SessionDriver::find (*module, error);
    ASSERT_NE (driver, nullptr) << error;
    expectRealtimeSafe (*driver, 1);
}
