#include "durable_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#if JUCE_WINDOWS
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace durable_file
{
namespace
{
// Windows opens files by their UTF-16 names, and in binary mode only when asked; _commit
// flushes a file opened for writing. A folder cannot be opened there, and NTFS journals the
// renames in it.
#if JUCE_WINDOWS
int openToSync (const juce::File& file)
{
    return ::_wopen (file.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int createNew (const juce::File& file)
{
    return ::_wopen (file.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

long long writeSome (int descriptor, const char* data, size_t numBytes) { return ::_write (descriptor, data, (unsigned int) std::min (numBytes, (size_t) 1 << 30)); }
bool sync (int descriptor) { return ::_commit (descriptor) == 0; }
bool closeDescriptor (int descriptor) { return ::_close (descriptor) == 0; }
bool renameOver (const juce::File& from, const juce::File& to) { return from.replaceFileIn (to); }
#else
int openToSync (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
}

int createNew (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

long long writeSome (int descriptor, const char* data, size_t numBytes) { return ::write (descriptor, data, numBytes); }
bool sync (int descriptor) { return ::fsync (descriptor) == 0; }
bool closeDescriptor (int descriptor) { return ::close (descriptor) == 0; }
bool renameOver (const juce::File& from, const juce::File& to) { return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0; }
#endif

/** The system's reason for the last failed call ("Permission denied", "No space left on device"). */
juce::Result failure()
{
    return juce::Result::fail (juce::String (std::strerror (errno)));
}

/** A hidden name beside the file that no other file has yet, opened for writing. */
int createHiddenSibling (const juce::File& file, juce::File& temporary)
{
    for (;;)
    {
        temporary = file.getSiblingFile ("." + file.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        const auto descriptor = createNew (temporary);

        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
}

bool writeAll (int descriptor, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = writeSome (descriptor, data, numBytes);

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
    else if (! sync (descriptor))
        result = failure();

    if (! closeDescriptor (descriptor) && result.wasOk())
        result = failure();

    return result;
}
} // namespace

bool syncToDisk (const juce::File& file)
{
    const auto descriptor = openToSync (file);

    if (descriptor < 0)
        return false;

    const auto synced = sync (descriptor);
    return closeDescriptor (descriptor) && synced;
}

juce::Result replaceWithText (const juce::File& file, const juce::String& text)
{
    juce::File temporary;
    const auto descriptor = createHiddenSibling (file, temporary);

    if (descriptor < 0)
        return failure();

    auto result = writeAndSync (descriptor, text);

    if (result.wasOk() && ! renameOver (temporary, file))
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
