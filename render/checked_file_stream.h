#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace render
{
/** A new file's buffered output stream that keeps its first failure: JUCE's audio writers write
    their last buffer and the header from their destructors and ignore the result there, and
    JUCE's file stream takes a short write (a full disk, a file-size limit) for a whole one.
    Each buffer it hands to the system starts on its way to the disk at once.
*/
class CheckedFileStream : public juce::OutputStream
{
public:
    /** Creates or truncates the file; writeResult holds the first failure, from the opening to
        the close when the stream is deleted.
    */
    CheckedFileStream (const juce::File& file, juce::Result& writeResult);
    ~CheckedFileStream() override;

    bool failedToOpen() const { return descriptor < 0; }

    void flush() override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

private:
    void writeOut (const void* data, size_t numBytes);
    /** Starts the written data on its way to the disk, without waiting: the sync once the file
        is complete then has little left to wait for.
    */
    void startWritingToDisk();
    static juce::Result failure();

    static constexpr size_t bufferSize = 1 << 20; // an hour of 24-bit audio is a gigabyte
    int descriptor;
    juce::Result& result;
    std::vector<char> buffer;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileStream)
};
} // namespace render
