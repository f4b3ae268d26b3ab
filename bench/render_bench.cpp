// Renders a session that glides beat, tone and level for an hour (by default) at 48 kHz into a
// 24-bit WAV file through the built Kestrova.vst3, as kestrova-render does, and reports the CPU
// time (user + system, all threads) per hour of audio.
//
//   kestrova_render_bench [--minutes N] [--plugin Kestrova.vst3] [--keep FILE.wav]

#include "render_command.h"
#include "session.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <sstream>
#include <sys/resource.h>

namespace
{
double cpuSeconds (const timeval& user, const timeval& system)
{
    return (double) user.tv_sec + (double) system.tv_sec + ((double) user.tv_usec + (double) system.tv_usec) / 1.0e6;
}

struct Usage
{
    double user, system;
};

Usage usageNow()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return { cpuSeconds (usage.ru_utime, {}), cpuSeconds ({}, usage.ru_stime) };
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto valueOf = [&] (const char* option, const juce::String& fallback)
    {
        const auto index = args.indexOf (option);
        return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
    };

    const auto minutes = valueOf ("--minutes", "60").getDoubleValue();
    const auto module = valueOf ("--plugin", KESTROVA_VST3_PATH);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kestrova-render-bench", "");
    folder.createDirectory();
    const auto output = valueOf ("--keep", folder.getChildFile ("hour.wav").getFullPathName());

    const auto session = folder.getChildFile ("glide.kses");
    session.replaceWithText ("0:00 beat 20 tone 200 level -20\n" + session::formatTime (minutes * 60.0) + " beat 2 tone 150 level -30\n");

    juce::ScopedJuceInitialiser_GUI juce;
    std::ostringstream summary, errors;
    const auto before = usageNow();
    const auto started = juce::Time::getMillisecondCounterHiRes();

    const auto status = render::runRenderCommand ({ "--plugin", module, "--session", session.getFullPathName(), "--sample-rate", "48000", "--format", "wav24", "--quiet", output }, summary, errors);

    const auto wall = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto after = usageNow();
    folder.deleteRecursively();

    if (status != 0)
    {
        std::cerr << errors.str();
        return status;
    }

    const auto user = after.user - before.user, system = after.system - before.system;
    const auto hours = minutes / 60.0;
    std::cout << summary.str() << "rendered " << minutes << " min in " << juce::String (wall, 2) << " s wall (" << juce::roundToInt (minutes * 60.0 / wall) << "x real time)\n"
              << "CPU: " << juce::String (user, 2) << " s user + " << juce::String (system, 2) << " s system = " << juce::String ((user + system) / hours, 2) << " s per hour of audio (goal 3 s)\n";
    return 0;
}
