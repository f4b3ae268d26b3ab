#include "checked_file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#if JUCE_WINDOWS
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace render
{
namespace
{
// Files by descriptor. Windows opens files by their UTF-16 names, and in binary mode only when
// asked; its lseek takes 32-bit offsets, _lseeki64 64-bit ones.
#if JUCE_WINDOWS
int openToWrite (const juce::File& file)
{
    return ::_wopen (file.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool seekTo (int descriptor, juce::int64 position) { return ::_lseeki64 (descriptor, position, SEEK_SET) >= 0; }
long long writeSome (int descriptor, const char* data, size_t numBytes) { return ::_write (descriptor, data, (unsigned int) std::min (numBytes, (size_t) 1 << 30)); }
bool closeDescriptor (int descriptor) { return ::_close (descriptor) == 0; }
#else
int openToWrite (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool seekTo (int descriptor, juce::int64 position) { return ::lseek (descriptor, (off_t) position, SEEK_SET) >= 0; }
long long writeSome (int descriptor, const char* data, size_t numBytes) { return ::write (descriptor, data, numBytes); }
bool closeDescriptor (int descriptor) { return ::close (descriptor) == 0; }
#endif

/** Why a call on a file failed, for a message: a file-size limit by its name. */
juce::String errorText (int error)
{
#if ! JUCE_WINDOWS
    rlimit limit {};

    if (error == EFBIG && ::getrlimit (RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return "the file is larger than the size limit (ulimit -f)";
#endif

    return std::strerror (error);
}
} // namespace

CheckedFileStream::CheckedFileStream (const juce::File& file, juce::Result& writeResult)
    : descriptor (openToWrite (file)),
      result (writeResult)
{
    buffer.reserve (bufferSize);
    result = descriptor >= 0 ? juce::Result::ok() : failure();
}

CheckedFileStream::~CheckedFileStream()
{
    if (descriptor < 0)
        return;

    flush();

    if (! closeDescriptor (descriptor) && result.wasOk())
        result = failure();
}

void CheckedFileStream::flush()
{
    writeOut (buffer.data(), buffer.size());
    buffer.clear();
    startWritingToDisk();
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    flush();

    if (result.wasOk() && ! seekTo (descriptor, newPosition))
        result = failure();

    position = newPosition;
    return result.wasOk();
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    if (buffer.size() + numBytes > bufferSize)
        flush();

    if (numBytes > bufferSize)
        writeOut (data, numBytes);
    else
        buffer.insert (buffer.end(), static_cast<const char*> (data), static_cast<const char*> (data) + numBytes);

    position += (juce::int64) numBytes;
    return result.wasOk();
}

void CheckedFileStream::writeOut (const void* data, size_t numBytes)
{
    for (auto* next = static_cast<const char*> (data); numBytes > 0 && result.wasOk();)
    {
        const auto written = writeSome (descriptor, next, numBytes);

        if (written < 0 && errno != EINTR)
            result = failure();
        else if (written == 0)
            result = juce::Result::fail ("the file takes no more data");

        if (written > 0)
        {
            next += written;
            numBytes -= (size_t) written;
        }
    }
}

/** Has the system start writing what it holds of the file to the disk, without waiting: the sync
    once the file is complete then has little left to wait for.
*/
void CheckedFileStream::startWritingToDisk()
{
#if defined(__linux__)
    if (result.wasOk())
        ::sync_file_range (descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

juce::Result CheckedFileStream::failure() { return juce::Result::fail (errorText (errno)); }
} // namespace render
