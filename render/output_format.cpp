#include "output_format.h"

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
//==============================================================================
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

//==============================================================================
struct FormatInfo
{
    OutputFormat format;
    const char* name;
    const char* extension;
    const char* description;
    int bitsPerSample;
};

constexpr FormatInfo formats[] {
    { OutputFormat::wav16, "wav16", ".wav", "WAV 16-bit", 16 },
    { OutputFormat::wav24, "wav24", ".wav", "WAV 24-bit", 24 },
    { OutputFormat::wav32f, "wav32f", ".wav", "WAV 32-bit float", 32 },
    { OutputFormat::flac16, "flac16", ".flac", "FLAC 16-bit", 16 },
    { OutputFormat::flac24, "flac24", ".flac", "FLAC 24-bit", 24 },
    { OutputFormat::ogg, "ogg", ".ogg", "Ogg Vorbis 192 kbps", 16 },
};

const FormatInfo& infoOf (OutputFormat format)
{
    for (const auto& info : formats)
        if (info.format == format)
            return info;

    jassertfalse;
    return formats[0];
}

/** A new file's buffered output stream that keeps its first failure: JUCE's audio writers write
    their last buffer and the header from their destructors and ignore the result there, and
    JUCE's file stream takes a short write (a full disk, a file-size limit) for a whole one.
*/
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& file, juce::Result& writeResult)
        : descriptor (openToWrite (file)),
          result (writeResult)
    {
        buffer.reserve (bufferSize);
        result = descriptor >= 0 ? juce::Result::ok() : failure();
    }

    ~CheckedFileStream() override
    {
        if (descriptor < 0)
            return;

        flush();

        if (! closeDescriptor (descriptor) && result.wasOk())
            result = failure();
    }

    bool failedToOpen() const { return descriptor < 0; }

    void flush() override
    {
        writeOut (buffer.data(), buffer.size());
        buffer.clear();
        startWritingToDisk();
    }

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        flush();

        if (result.wasOk() && ! seekTo (descriptor, newPosition))
            result = failure();

        position = newPosition;
        return result.wasOk();
    }

    bool write (const void* data, size_t numBytes) override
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

private:
    void writeOut (const void* data, size_t numBytes)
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

    /** Has the system start writing what it holds of the file to the disk, without waiting:
        the sync once the file is complete then has little left to wait for.
    */
    void startWritingToDisk()
    {
#if defined(__linux__)
        if (result.wasOk())
            ::sync_file_range (descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }

    static juce::Result failure() { return juce::Result::fail (errorText (errno)); }

    static constexpr size_t bufferSize = 1 << 20; // an hour of 24-bit audio is a gigabyte
    int descriptor;
    juce::Result& result;
    std::vector<char> buffer;
    juce::int64 position = 0;
};

// JUCE's quality options: FLAC's compression levels 0-8, Vorbis's bit rates from 64 kbps.
constexpr int flacCompressionIndex = 5;
constexpr int vorbis192kbpsIndex = 6;
} // namespace

std::optional<OutputFormat> formatNamed (const juce::String& name)
{
    for (const auto& info : formats)
        if (name == info.name)
            return info.format;

    return std::nullopt;
}

std::optional<OutputFormat> formatForExtension (const juce::String& extension)
{
    const auto lower = extension.toLowerCase();

    if (lower == ".wav")
        return OutputFormat::wav24;

    if (lower == ".flac")
        return OutputFormat::flac24;

    if (lower == ".ogg")
        return OutputFormat::ogg;

    return std::nullopt;
}

juce::String extensionOf (OutputFormat format) { return infoOf (format).extension; }

juce::String describe (OutputFormat format) { return infoOf (format).description; }

juce::StringArray formatNames()
{
    juce::StringArray names;

    for (const auto& info : formats)
        names.add (info.name);

    return names;
}

juce::StringArray outputExtensions()
{
    juce::StringArray extensions;

    for (const auto& info : formats)
        extensions.addIfNotAlreadyThere (info.extension);

    return extensions;
}

std::vector<double> supportedRates() { return { 44100.0, 48000.0, 96000.0 }; }

bool isSupportedRate (double sampleRate)
{
    const auto rates = supportedRates();
    return std::find (rates.begin(), rates.end(), sampleRate) != rates.end();
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (OutputFormat format,
                                                       const juce::File& file,
                                                       double sampleRate,
                                                       const juce::StringPairArray& metadata,
                                                       juce::Result& writeResult)
{
    auto stream = std::make_unique<CheckedFileStream> (file, writeResult);

    if (stream->failedToOpen())
        return nullptr;

    std::unique_ptr<juce::AudioFormat> audioFormat;
    auto quality = 0;

    if (format == OutputFormat::flac16 || format == OutputFormat::flac24)
    {
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
        quality = flacCompressionIndex;
    }
    else if (format == OutputFormat::ogg)
    {
        audioFormat = std::make_unique<juce::OggVorbisAudioFormat>();
        quality = vorbis192kbpsIndex;
    }
    else
    {
        audioFormat = std::make_unique<juce::WavAudioFormat>();
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (
        audioFormat->createWriterFor (stream.get(), sampleRate, 2, infoOf (format).bitsPerSample, metadata, quality));

    if (writer != nullptr)
        stream.release(); // the writer owns the stream now

    return writer;
}
} // namespace render
