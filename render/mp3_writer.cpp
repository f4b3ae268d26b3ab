/*
 * Encodes stereo integer samples to MP3 with LAME behind JUCE's writer interface.
 * createMp3Writer() starts LAME, applies the settings and the tags, and only then builds the
 * writer, which puts the tag into the stream, encodes in pieces and completes the file when it is
 * destroyed. These steps share the encoder, the output buffer and the ok flag; after the first
 * failed encode or write, ok stays false and nothing more is encoded.
 */
#include "mp3_writer.h"

#include <lame.h>

namespace render
{
namespace
{
/** A text as LAME's ID3v2 functions take it: UTF-16 in the machine's order, led by a byte-order mark. */
std::vector<unsigned short> utf16WithByteOrderMark (const juce::String& text)
{
    std::vector<unsigned short> units { 0xfeff };

    for (auto character : text)
    {
        if (character < 0x10000)
        {
            units.push_back ((unsigned short) character);
        }
        else
        {
            // A character beyond 16 bits becomes a surrogate pair: U+1F600 has the offset 0xf600,
            // which gives 0xd800 + 0x3d = 0xd83d and 0xdc00 + 0x200 = 0xde00.
            const auto offset = (juce::uint32) character - 0x10000;
            units.push_back ((unsigned short) (0xd800 + (offset >> 10)));
            units.push_back ((unsigned short) (0xdc00 + (offset & 0x3ff)));
        }
    }

    // The texts are passed on as bare pointers without a length, so the zero is what ends them.
    units.push_back (0);
    return units;
}

class Mp3Writer : public juce::AudioFormatWriter
{
public:
    /** Writes the ID3v2 tag at once: the audio's frames follow it. */
    Mp3Writer (juce::OutputStream* stream, double rate, lame_t encoder)
        : juce::AudioFormatWriter (stream, "MP3 file", rate, 2, 32),
          lame (encoder)
    {
        // Without a buffer LAME only returns the tag's size, so the second call has the room it
        // needs. That length is also where the first audio frame starts, which finish() comes back
        // to.
        encoded.resize (lame_get_id3v2_tag (lame, nullptr, 0));
        firstFramePosition = (juce::int64) lame_get_id3v2_tag (lame, encoded.data(), encoded.size());
        writeOut ((int) firstFramePosition);
    }

    ~Mp3Writer() override
    {
        // Needs both the encoder and the stream, so it runs before lame_close() and before the
        // base class deletes the stream.
        finish();
        lame_close (lame);
    }

    bool write (const int** samples, int numSamples) override
    {
        for (int done = 0; done < numSamples && ok;)
        {
            const auto length = std::min (numSamples - done, piece);
            // A full piece of 16384 samples needs 16384 + 4096 + 7200 = 27680 bytes. Working in
            // pieces keeps the need at that, however many samples one call brings.
            encoded.resize (encodedBytesAtMost (length));
            const auto bytes = lame_encode_buffer_int (lame, samples[0] + done, samples[1] + done, length, encoded.data(), (int) encoded.size());
            writeOut (bytes);
            done += length;
        }

        return ok;
    }

private:
    /** LAME's own bound for what a call gives back: 1.25 times the samples and 7200 bytes. */
    static std::size_t encodedBytesAtMost (int numSamples) { return (std::size_t) (numSamples + numSamples / 4 + 7200); }

    void writeOut (int bytes)
    {
        // LAME reports errors as negative counts; the sign is tested first, so that none is cast
        // to a huge size.
        ok = ok && bytes >= 0 && output->write (encoded.data(), (std::size_t) bytes);
    }

    /** The last frames, then the LAME tag over the first frame that LAME kept free for it: it
        holds the length, the delay and the padding that make the file gapless.
    */
    void finish()
    {
        if (! ok)
            return;

        encoded.resize (encodedBytesAtMost (0));
        writeOut (lame_encode_flush (lame, encoded.data(), (int) encoded.size()));
        const auto tagSize = lame_get_lametag_frame (lame, encoded.data(), encoded.size());

        // When the buffer is too small, LAME copies nothing and returns the size it needs, hence
        // the upper check; 0 means that there is no tag to write.
        if (ok && tagSize > 0 && tagSize <= encoded.size() && output->setPosition (firstFramePosition))
            output->write (encoded.data(), tagSize);
    }

    static constexpr int piece = 1 << 14;
    lame_t lame;
    std::vector<unsigned char> encoded;
    juce::int64 firstFramePosition = 0;
    bool ok = true;
};

void addId3Tags (lame_t lame, const juce::StringPairArray& metadata)
{
    id3tag_init (lame);
    id3tag_add_v2 (lame);
    id3tag_v2_only (lame);

    const auto title = utf16WithByteOrderMark (metadata["TITLE"]);
    const auto encoder = utf16WithByteOrderMark (metadata["ENCODER"]);
    const auto comment = utf16WithByteOrderMark (metadata["COMMENT"]);
    const auto noDescription = utf16WithByteOrderMark ({});
    id3tag_set_textinfo_utf16 (lame, "TIT2", title.data());
    id3tag_set_textinfo_utf16 (lame, "TSSE", encoder.data());
    id3tag_set_comment_utf16 (lame, "eng", noDescription.data(), comment.data());
}

/** LAME's settings, or why it refuses them. */
juce::String configure (lame_t lame, double sampleRate, const Encoding& encoding, const juce::StringPairArray& metadata)
{
    lame_set_num_channels (lame, 2);
    lame_set_in_samplerate (lame, (int) sampleRate);
    lame_set_out_samplerate (lame, (int) sampleRate); // never resampled, whatever the bit rate
    lame_set_bWriteVbrTag (lame, 1);
    // The writer's constructor fetches and writes the tag itself; left on, LAME would also put it
    // before the first frames.
    lame_set_write_id3tag_automatic (lame, 0);

    if (encoding.bitrateKbps)
    {
        lame_set_VBR (lame, vbr_off);
        lame_set_brate (lame, *encoding.bitrateKbps);
    }
    else
    {
        lame_set_VBR (lame, vbr_default);
        lame_set_VBR_quality (lame, (float) encoding.quality.value_or (Mp3Quality::standard));
    }

    addId3Tags (lame, metadata);
    // Takes in the settings made above, so it has to follow them and come before any encoding.
    const auto status = lame_init_params (lame);
    return status < 0 ? "LAME refused the settings (" + juce::String (status) + ")" : juce::String();
}
} // namespace

std::unique_ptr<juce::AudioFormatWriter> createMp3Writer (juce::OutputStream* stream,
                                                          double sampleRate,
                                                          const Encoding& encoding,
                                                          const juce::StringPairArray& metadata,
                                                          juce::String& error)
{
    auto* lame = lame_init();

    if (lame == nullptr)
    {
        error = "LAME could not start";
        return nullptr;
    }

    error = configure (lame, sampleRate, encoding, metadata);

    if (error.isNotEmpty())
    {
        // Only the encoder is released here: on failure the stream still belongs to the caller.
        lame_close (lame);
        return nullptr;
    }

    return std::make_unique<Mp3Writer> (stream, sampleRate, lame);
}
} // namespace render
