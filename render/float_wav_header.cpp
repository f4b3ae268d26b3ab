/*
 * Rewrites the start of a finished float WAV file in place, so that it carries an extended format
 * chunk and a frame count. The header is read and checked against one exact layout, the chunks
 * after it are walked to find the size of the audio, and a block as long as the one it replaces is
 * written over the old one. A file with another layout or format tag counts as a success and stays
 * untouched.
 */
#include "float_wav_header.h"

namespace render
{
namespace
{
// Where the writer puts its chunks: "RIFF" size "WAVE", then padding ("JUNK") kept for a
// 64-bit header, then the plain 16-byte format chunk.
constexpr int paddingAt = 12;
constexpr juce::uint32 paddingSize = 52;
// Comes to 12 + 8 + 52 = 72, and headerEnd to 72 + 8 + 16 = 96; the 8 is a chunk's tag and size.
constexpr int formatAt = paddingAt + 8 + (int) paddingSize;
constexpr int headerEnd = formatAt + 8 + 16;
constexpr juce::uint16 floatFormatTag = 3;

bool hasTag (const juce::MemoryBlock& block, int offset, const char* tag)
{
    return std::memcmp (static_cast<const char*> (block.getData()) + offset, tag, 4) == 0;
}

juce::uint32 readSize (const juce::MemoryBlock& block, int offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

/** The number of bytes of audio in the "data" chunk after the header, if found. */
std::optional<juce::uint32> dataBytes (juce::FileInputStream& in)
{
    in.setPosition (headerEnd);

    while (! in.isExhausted())
    {
        char tag[4];

        if (in.read (tag, 4) != 4)
            break;

        const auto size = (juce::uint32) in.readInt();

        if (std::memcmp (tag, "data", 4) == 0)
            return size;

        // Chunks start at even offsets: one of 5 bytes is followed by a padding byte, so 6 are
        // skipped.
        in.setPosition (in.getPosition() + size + (size & 1));
    }

    return std::nullopt;
}

void writeChunkHeader (juce::MemoryOutputStream& out, const char* tag, juce::uint32 size)
{
    out.write (tag, 4);
    out.writeInt ((int) size);
}
} // namespace

bool completeFloatWavHeader (const juce::File& file)
{
    juce::MemoryBlock header;
    std::optional<juce::uint32> audioBytes;
    juce::uint16 channels = 0, bitsPerSample = 0;
    {
        juce::FileInputStream in (file);

        if (in.failedToOpen() || in.readIntoMemoryBlock (header, headerEnd) != headerEnd)
            return false;

        if (! (hasTag (header, paddingAt, "JUNK") && readSize (header, paddingAt + 4) == paddingSize && hasTag (header, formatAt, "fmt ")
               && readSize (header, formatAt + 4) == 16))
            return true;

        const auto* format = static_cast<const char*> (header.getData()) + formatAt + 8;

        if (juce::ByteOrder::littleEndianShort (format) != floatFormatTag)
            return true;

        channels = juce::ByteOrder::littleEndianShort (format + 2);
        bitsPerSample = juce::ByteOrder::littleEndianShort (format + 14);
        audioBytes = dataBytes (in);
    }

    if (! audioBytes.has_value() || channels == 0 || bitsPerSample == 0)
        return false;

    // The padding shrinks by what the format's extension and the "fact" chunk take.
    juce::MemoryOutputStream rewritten;
    // 38 bytes of padding remain. With the chunk headers the block is 46 + 26 + 12 = 84 bytes,
    // exactly the span from 12 to 96.
    writeChunkHeader (rewritten, "JUNK", paddingSize - 2 - 12);
    rewritten.writeRepeatedByte (0, paddingSize - 2 - 12);
    writeChunkHeader (rewritten, "fmt ", 18);
    rewritten.write (static_cast<const char*> (header.getData()) + formatAt + 8, 16);
    rewritten.writeShort (0); // the extension's size: none
    writeChunkHeader (rewritten, "fact", 4);
    // A frame is one sample of each channel: 2 channels of 32 bits make 8 bytes, so 800 bytes of
    // audio are 100 frames.
    rewritten.writeInt ((int) (*audioBytes / (channels * bitsPerSample / 8u)));
    jassert (rewritten.getDataSize() == (size_t) (headerEnd - paddingAt));

    // JUCE opens an existing file at its end without truncating it, hence the move back to the
    // padding.
    juce::FileOutputStream out (file);

    return out.openedOk() && out.setPosition (paddingAt) && out.write (rewritten.getData(), rewritten.getDataSize()) && (out.flush(), out.getStatus().wasOk());
}
} // namespace render
