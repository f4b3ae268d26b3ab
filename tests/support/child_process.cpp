/*
 * Starts a program with fork() and execve(), sends its two output streams to temporary files and
 * collects its exit code. The state queries go through reap(), which stores the code the first
 * time waitpid() reports the end; waitForExit() and terminate() poll until that has happened.
 */
#include "child_process.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace
{
// Changed names are dropped from the inherited list first, then added back unless empty. With A=1,
// B=1 and C=1, the changes A=2 and B="" give C=1, A=2.
std::vector<std::string> environmentWith (const juce::StringPairArray& changes)
{
    std::vector<std::string> entries;

    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const auto name = juce::String (*entry).upToFirstOccurrenceOf ("=", false, false);

        if (! changes.containsKey (name))
            entries.emplace_back (*entry);
    }

    for (const auto& name : changes.getAllKeys())
        if (changes[name].isNotEmpty())
            entries.push_back ((name + "=" + changes[name]).toStdString());

    return entries;
}

// The pointers refer into the given strings, which must outlive them and stay unmodified. execve()
// needs the closing null.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;

    for (auto& text : strings)
        pointers.push_back (text.data());

    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

ChildProcess::ChildProcess (const juce::File& program, const juce::StringArray& arguments, const juce::StringPairArray& environment)
{
    std::vector<std::string> argumentStrings { program.getFullPathName().toStdString() };

    for (const auto& argument : arguments)
        argumentStrings.push_back (argument.toStdString());

    auto environmentStrings = environmentWith (environment);
    auto argv = pointersTo (argumentStrings);
    auto envp = pointersTo (environmentStrings);
    const auto outputPath = outputFile.getFile().getFullPathName().toStdString();
    const auto errorPath = errorFile.getFile().getFullPathName().toStdString();

    // Everything the child needs is prepared before fork(): after it, only calls that are safe
    // in a copy of a process with threads.
    pid = fork();

    if (pid == 0)
    {
        const auto output = open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto error = open (errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (output, STDOUT_FILENO);
        dup2 (error, STDERR_FILENO);
        execve (argv[0], argv.data(), envp.data());
        // Reached only if execve() failed. _exit() skips the exit handlers and stream buffers
        // copied from the parent; 127 is what a shell reports for a command it can't find.
        _exit (127);
    }
}

ChildProcess::~ChildProcess()
{
    if (isRunning())
    {
        kill (pid, SIGKILL);
        reap (true);
    }
}

bool ChildProcess::reap (bool block)
{
    // Once collected, the process ID may be reused, so it is never waited for again.
    if (pid <= 0 || exitCode.has_value())
        return true;

    int status = 0;

    if (waitpid (pid, &status, block ? 0 : WNOHANG) != pid)
        return false;

    // A program ended by SIGKILL (9) gives 137.
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    return true;
}

bool ChildProcess::isRunning()
{
    return pid > 0 && ! reap (false);
}

std::optional<int> ChildProcess::waitForExit (double timeoutSeconds)
{
    pollUntil (timeoutSeconds, [this]
               { return ! isRunning(); });
    return exitCode;
}

std::optional<int> ChildProcess::terminate (double timeoutSeconds)
{
    if (isRunning())
        kill (pid, SIGTERM);

    return waitForExit (timeoutSeconds);
}

juce::String ChildProcess::standardOutput() const
{
    return outputFile.getFile().loadFileAsString();
}

juce::String ChildProcess::standardError() const
{
    return errorFile.getFile().loadFileAsString();
}

bool pollUntil (double timeoutSeconds, const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;

    // The condition is tested before the deadline, so it runs at least once even with a timeout of
    // zero.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}
