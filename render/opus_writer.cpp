/*
 * Encodes stereo integer samples to Ogg Opus with libopusenc behind JUCE's writer interface.
 * createOpusWriter() prepares the comments, creates the encoder and sets its serial number and bit
 * rate before any audio goes in. The encoder passes its finished bytes through a callback to the
 * same stream that the writer owns, so the stream has to outlive the encoder.
 */
#include "opus_writer.h"

#include <opusenc.h>

namespace render
{
namespace
{
constexpr int opusRate = 48000;

class OpusWriter : public juce::AudioFormatWriter
{
public:
    OpusWriter (juce::OutputStream* stream, OggOpusEnc* opusEncoder)
        : juce::AudioFormatWriter (stream, "Ogg Opus file", opusRate, 2, 32),
          encoder (opusEncoder)
    {
    }

    ~OpusWriter() override
    {
        // Draining still writes to the stream, which the base class deletes only after this body
        // has run. It is skipped once a write has failed.
        if (ok)
            ope_encoder_drain (encoder); // the last packets, and the end of the stream

        ope_encoder_destroy (encoder);
    }

    bool write (const int** samples, int numSamples) override
    {
        // Scales by 1 / 2^31: -2147483648 becomes -1.0 and 1073741824 becomes 0.5.
        constexpr auto fromFullScale = 1.0f / 2147483648.0f;
        interleaved.resize ((std::size_t) numSamples * 2);

        for (int i = 0; i < numSamples; ++i)
        {
            interleaved[(std::size_t) i * 2] = (float) samples[0][i] * fromFullScale;
            interleaved[(std::size_t) i * 2 + 1] = (float) samples[1][i] * fromFullScale;
        }

        // The count is in frames, not in floats. Once a call has failed, no more audio goes to the
        // encoder and every later write() returns false.
        ok = ok && ope_encoder_write_float (encoder, interleaved.data(), numSamples) == OPE_OK;
        return ok;
    }

private:
    OggOpusEnc* encoder;
    std::vector<float> interleaved;
    bool ok = true;
};

/** libopusenc's way to the file: 0 when the stream took the bytes. */
int writeToStream (void* stream, const unsigned char* data, opus_int32 numBytes)
{
    return static_cast<juce::OutputStream*> (stream)->write (data, (std::size_t) numBytes) ? 0 : 1;
}

int closeNothing (void*) { return 0; } // the stream closes with the writer

/** The comments, as libopusenc takes them: copied when the encoder is created. */
struct Comments
{
    explicit Comments (const juce::StringPairArray& metadata)
    {
        for (const auto* name : { "TITLE", "COMMENT", "ENCODER" })
            if (comments != nullptr && ope_comments_add (comments, name, metadata[name].toRawUTF8()) != OPE_OK)
                failed = true;
    }

    ~Comments() { ope_comments_destroy (comments); }

    // Has to be declared before failed, whose initial value is read from it; both are set before
    // the constructor's body runs.
    OggOpusComments* comments = ope_comments_create();
    bool failed = comments == nullptr;
};

/** The same render gives the same file: the stream's serial number comes from what it holds. */
int serialNumberFor (const juce::StringPairArray& metadata)
{
    // The line breaks keep the fields apart: "ab" and "c" do not hash the same text as "a" and
    // "bc".
    return (int) (metadata["TITLE"] + "\n" + metadata["COMMENT"] + "\n" + metadata["ENCODER"]).hashCode();
}
} // namespace

std::unique_ptr<juce::AudioFormatWriter> createOpusWriter (juce::OutputStream* stream,
                                                           const Encoding& encoding,
                                                           const juce::StringPairArray& metadata,
                                                           juce::String& error)
{
    Comments comments (metadata);

    if (comments.failed)
    {
        error = "the Opus comments could not be made";
        return nullptr;
    }

    const OpusEncCallbacks callbacks { &writeToStream, &closeNothing };
    auto status = OPE_OK;
    auto* encoder = ope_encoder_create_callbacks (&callbacks, stream, comments.comments, opusRate, 2, 0, &status);

    if (encoder != nullptr && status == OPE_OK)
        status = ope_encoder_ctl (encoder, OPE_SET_SERIALNO (serialNumberFor (metadata)));

    // The encoder counts in bits per second, so 96 kbps goes in as 96000.
    if (encoder != nullptr && status == OPE_OK)
        status = ope_encoder_ctl (encoder, OPUS_SET_BITRATE (encoding.bitrateKbps.value_or (OpusBitrate::standard) * 1000));

    if (encoder == nullptr || status != OPE_OK)
    {
        error = "libopusenc refused the settings: " + juce::String (ope_strerror (status));

        // An encoder can exist although a later setting was refused, so it is destroyed here. The
        // stream stays with the caller.
        if (encoder != nullptr)
            ope_encoder_destroy (encoder);

        return nullptr;
    }

    return std::make_unique<OpusWriter> (stream, encoder);
}
} // namespace render
