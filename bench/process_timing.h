#pragma once

// Wall and CPU time of a command run as a child process and of a render run in this process,
// for the renderer's benchmarks.

#include "render_command.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench
{
inline double secondsOf (const timeval& time) { return (double) time.tv_sec + (double) time.tv_usec / 1.0e6; }

struct Timing
{
    double wall = 0.0, cpu = 0.0;
};

inline double cpuOfThisProcess()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return secondsOf (usage.ru_utime) + secondsOf (usage.ru_stime);
}

inline double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

/** Runs a command as a child process; its wall and CPU time, or empty when it failed. */
inline std::optional<Timing> timeCommand (const std::vector<std::string>& command)
{
    std::vector<char*> argv;

    for (const auto& arg : command)
        argv.push_back (const_cast<char*> (arg.c_str()));

    argv.push_back (nullptr);
    const auto started = now();
    const auto pid = ::fork();

    if (pid == 0)
    {
        ::execvp (argv[0], argv.data());
        ::_exit (127);
    }

    int status = 0;
    rusage usage {};

    if (pid < 0 || ::wait4 (pid, &status, 0, &usage) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return std::nullopt;

    return Timing { now() - started, secondsOf (usage.ru_utime) + secondsOf (usage.ru_stime) };
}

/** Renders in this process, as kestrova-render does; its wall and CPU time, or empty when it failed. */
inline std::optional<Timing> timeRender (const juce::StringArray& args)
{
    std::ostringstream summary, errors;
    const auto cpuBefore = cpuOfThisProcess();
    const auto started = now();

    if (render::runRenderCommand (args, summary, errors) != 0)
    {
        std::cerr << errors.str();
        return std::nullopt;
    }

    return Timing { now() - started, cpuOfThisProcess() - cpuBefore };
}

inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

inline juce::String format (double seconds) { return juce::String (seconds, 2) + " s"; }

inline juce::String range (const std::vector<double>& values)
{
    const auto [lowest, highest] = std::minmax_element (values.begin(), values.end());
    return juce::String (*lowest, 2) + " to " + format (*highest);
}
} // namespace bench
