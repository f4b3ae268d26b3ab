#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <optional>

/** A program started by a test, with an environment of its own and its output kept in files.
    Ends it (SIGKILL) when destroyed while it still runs.
*/
class ChildProcess
{
public:
    /** Starts the program; environment entries given here replace or add to the test's own, and
        an entry with an empty value removes the variable.
    */
    ChildProcess (const juce::File& program, const juce::StringArray& arguments, const juce::StringPairArray& environment = {});
    ~ChildProcess();

    bool isRunning();

    /** The exit code once the program has ended within the time; empty if it still runs. A
        program ended by a signal reports 128 plus the signal's number, as a shell does.
    */
    std::optional<int> waitForExit (double timeoutSeconds);

    /** Sends SIGTERM and waits for the exit as waitForExit does. */
    std::optional<int> terminate (double timeoutSeconds);

    juce::String standardOutput() const;
    juce::String standardError() const;

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

private:
    bool reap (bool block);

    pid_t pid = -1;
    std::optional<int> exitCode;
    juce::TemporaryFile outputFile, errorFile;
};

/** Polls a condition every 20 ms until it holds or the time is up; true when it held. */
bool pollUntil (double timeoutSeconds, const std::function<bool()>& condition);
