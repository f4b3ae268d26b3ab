#include "temporary_files.h"

#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace render
{
namespace
{
/** The temporary files an interrupted render leaves behind, removed by the signal handler. */
struct TemporaryFilesToRemove
{
    static constexpr std::size_t maximumPath = 4096;
    char paths[2][maximumPath] {};
};

TemporaryFilesToRemove temporaryFiles;

extern "C" void removeTemporaryFilesAndExit (int signalNumber)
{
    for (auto* path : temporaryFiles.paths)
        if (path[0] != 0)
            ::unlink (path);

    ::_exit (128 + signalNumber);
}

// The signals that end a render early (Windows has no SIGHUP).
#ifdef SIGHUP
constexpr int interruptSignals[] = { SIGINT, SIGTERM, SIGHUP };
#else
constexpr int interruptSignals[] = { SIGINT, SIGTERM };
#endif

#if JUCE_WINDOWS
using SignalAction = void (*) (int);

SignalAction setSignalAction (int signalNumber, SignalAction action)
{
    const auto previous = std::signal (signalNumber, action);

    if (previous == SIG_IGN)
        std::signal (signalNumber, SIG_IGN);

    return previous;
}

void restoreSignalAction (int signalNumber, SignalAction previous) { std::signal (signalNumber, previous); }
#else
using SignalAction = struct sigaction;

/** Sets what a signal does, unless it is ignored (as nohup leaves SIGHUP): that stays. Returns
    what it did before.
*/
SignalAction setSignalAction (int signalNumber, void (*handler) (int))
{
    SignalAction previous {};
    ::sigaction (signalNumber, nullptr, &previous);

    if (previous.sa_handler != SIG_IGN)
    {
        SignalAction action {};
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }

    return previous;
}

void restoreSignalAction (int signalNumber, const SignalAction& previous) { ::sigaction (signalNumber, &previous, nullptr); }
#endif
} // namespace

struct RemoveOnInterrupt::PreviousActions
{
    SignalAction interrupts[std::size (interruptSignals)] {};
#ifdef SIGXFSZ
    SignalAction fileSize {};
#endif
};

juce::File temporaryFileBeside (const juce::File& target)
{
    constexpr int shortNameBytes = 64;
    const auto extension = target.getFileExtension();
    const auto longestBytes = std::max (shortNameBytes, (int) target.getFileName().getNumBytesAsUTF8());

    for (;;)
    {
        const auto unique = "_temp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8);
        auto stem = target.getFileNameWithoutExtension();

        while (stem.isNotEmpty() && (int) ("." + stem + unique + extension).getNumBytesAsUTF8() > longestBytes)
            stem = stem.dropLastCharacters (1);

        const auto file = target.getSiblingFile ("." + stem + unique + extension);

        if (! file.exists())
            return file;
    }
}

RemoveOnInterrupt::RemoveOnInterrupt (const juce::StringArray& files) : previous (std::make_unique<PreviousActions>())
{
    for (int i = 0; i < std::min (files.size(), 2); ++i)
        std::strncpy (temporaryFiles.paths[i], files[i].toRawUTF8(), TemporaryFilesToRemove::maximumPath - 1);

    for (std::size_t i = 0; i < std::size (interruptSignals); ++i)
        previous->interrupts[i] = setSignalAction (interruptSignals[i], removeTemporaryFilesAndExit);

#ifdef SIGXFSZ
    previous->fileSize = setSignalAction (SIGXFSZ, SIG_IGN);
#endif
}

RemoveOnInterrupt::~RemoveOnInterrupt()
{
    for (std::size_t i = 0; i < std::size (interruptSignals); ++i)
        restoreSignalAction (interruptSignals[i], previous->interrupts[i]);

#ifdef SIGXFSZ
    restoreSignalAction (SIGXFSZ, previous->fileSize);
#endif

    for (auto* path : temporaryFiles.paths)
        path[0] = 0;
}
} // namespace render
