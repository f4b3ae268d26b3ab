/*
 * Replaces a file through a temporary sibling: write, sync, close, rename over the target, then
 * sync the folder. The order matters, because a rename before the sync could leave the target's
 * name on data that a power cut loses. A failure up to and including the rename ends the work, and
 * the temporary file is deleted.
 */
#include "durable_file.h"

#include "files.h"

#include <cerrno>
#include <cstring>

namespace durable_file
{
namespace
{
/** The system's reason for the last failed call ("Permission denied", "No space left on device"). */
juce::Result failure()
{
    // errno lasts only until another call sets it, so this has to run right after the failure.
    return juce::Result::fail (juce::String (std::strerror (errno)));
}

/** A hidden name beside the file that no other file has yet, opened for writing. */
int createHiddenSibling (const juce::File& file, juce::File& temporary)
{
    for (;;)
    {
        temporary = file.getSiblingFile ("." + file.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        const auto descriptor = platform::createNew (temporary.getFullPathName().toStdString());

        // Only a name already taken is worth another try; any other error goes back to the caller.
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
}

bool writeAll (int descriptor, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = platform::writeSome (descriptor, data, numBytes);

        // A signal can interrupt a write before any byte has gone out, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

juce::Result writeAndSync (int descriptor, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    auto result = juce::Result::ok();

    if (! writeAll (descriptor, utf8, std::strlen (utf8)))
        result = failure();
    else if (! platform::sync (descriptor))
        result = failure();

    // The descriptor is closed even after a failure, and an earlier reason is kept over one from
    // closing.
    if (! platform::closeDescriptor (descriptor) && result.wasOk())
        result = failure();

    return result;
}
} // namespace

bool syncToDisk (const juce::File& file)
{
    const auto descriptor = platform::openToSync (file.getFullPathName().toStdString());

    if (descriptor < 0)
        return false;

    const auto synced = platform::sync (descriptor);
    // Closing stands left of && so that it happens even when the sync failed.
    return platform::closeDescriptor (descriptor) && synced;
}

juce::Result replaceWithText (const juce::File& file, const juce::String& text)
{
    juce::File temporary;
    // Being in the same folder keeps the later rename within one file system.
    const auto descriptor = createHiddenSibling (file, temporary);

    if (descriptor < 0)
        return failure();

    auto result = writeAndSync (descriptor, text);

    if (result.wasOk() && ! platform::renameOver (temporary.getFullPathName().toStdString(), file.getFullPathName().toStdString()))
        result = failure();

    if (result.failed())
    {
        temporary.deleteFile();
        return result;
    }

    syncToDisk (file.getParentDirectory()); // the rename itself
    return result;
}
} // namespace durable_file
