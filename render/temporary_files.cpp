/*
 * Names temporary files beside their target and removes them when a signal ends the process. The
 * paths lie in static storage because a signal handler can be given no object, so only one
 * RemoveOnInterrupt may be alive at a time. Its paths are in place before the handler is installed
 * and cleared after it is gone.
 */
#include "temporary_files.h"

#include "interrupts.h"

#include <cstring>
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
    // Only unlink and _exit are called, which are allowed in a signal handler; memory allocation
    // and ordinary exit are not.
    for (auto* path : temporaryFiles.paths)
        if (path[0] != 0)
            ::unlink (path);

    ::_exit (128 + signalNumber);
}
} // namespace

juce::File temporaryFileBeside (const juce::File& target)
{
    constexpr int shortNameBytes = 64;
    const auto extension = target.getFileExtension();
    const auto longestBytes = std::max (shortNameBytes, (int) target.getFileName().getNumBytesAsUTF8());

    for (;;)
    {
        const auto unique = "_temp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8);
        auto stem = target.getFileNameWithoutExtension();

        // Whole characters are dropped, but bytes are counted, so no UTF-8 sequence is split.
        while (stem.isNotEmpty() && (int) ("." + stem + unique + extension).getNumBytesAsUTF8() > longestBytes)
            stem = stem.dropLastCharacters (1);

        const auto file = target.getSiblingFile ("." + stem + unique + extension);

        if (! file.exists())
            return file;
    }
}

RemoveOnInterrupt::RemoveOnInterrupt (const juce::StringArray& files)
{
    // At most one byte less than the array is copied, and the zero already there ends the path.
    for (int i = 0; i < std::min (files.size(), 2); ++i)
        std::strncpy (temporaryFiles.paths[i], files[i].toRawUTF8(), TemporaryFilesToRemove::maximumPath - 1);

    handler = std::make_unique<platform::InterruptHandler> (removeTemporaryFilesAndExit);
}

RemoveOnInterrupt::~RemoveOnInterrupt()
{
    handler.reset();

    for (auto* path : temporaryFiles.paths)
        path[0] = 0;
}
} // namespace render
