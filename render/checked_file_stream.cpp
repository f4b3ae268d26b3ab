/*
 * Collects small writes in a buffer and passes them to the descriptor, recording the first failure
 * in the caller's result. Once that result has failed, writeOut writes nothing more, so a caller
 * may check it once at the end. The result is held by reference and must outlive the stream, whose
 * destructor still flushes and closes.
 */
#include "checked_file_stream.h"

#include "files.h"

#include <cerrno>

namespace render
{
CheckedFileStream::CheckedFileStream (const juce::File& file, juce::Result& writeResult)
    : descriptor (platform::createToWrite (file.getFullPathName().toStdString())),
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

    // A failed close counts only if nothing failed before, which keeps the first cause.
    if (! platform::closeDescriptor (descriptor) && result.wasOk())
        result = failure();
}

void CheckedFileStream::flush()
{
    writeOut (buffer.data(), buffer.size());
    // Emptied even after a failure: the bytes are dropped and result tells of it.
    buffer.clear();
    startWritingToDisk();
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    // The buffered bytes belong at the old position, so they go out before the seek.
    flush();

    if (result.wasOk() && ! platform::seekTo (descriptor, newPosition))
        result = failure();

    position = newPosition;
    return result.wasOk();
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    // With 1,000,000 bytes held, 100,000 more would pass the 1,048,576 of the buffer, so the held
    // ones go out first. The buffer thus never outgrows its reserved memory.
    if (buffer.size() + numBytes > bufferSize)
        flush();

    // A block this large has just forced a flush, so writing it directly keeps the bytes in order.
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
        const auto written = platform::writeSome (descriptor, next, numBytes);

        // An interrupted call is simply repeated, and a short write goes on from where it stopped.
        // A write of zero bytes counts as a failure, as the loop might otherwise never end.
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

void CheckedFileStream::startWritingToDisk()
{
    if (result.wasOk())
        platform::startWritingToDisk (descriptor);
}

juce::Result CheckedFileStream::failure() { return juce::Result::fail (platform::errorText (errno)); }
} // namespace render
