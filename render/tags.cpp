#include "tags.h"

#include <FLAC/metadata.h>

namespace render
{
namespace
{
juce::String number (double value) { return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }

juce::String fixedSettingsText (const session::Values& values)
{
    return "beat " + number (values.beatHz) + " Hz, tone " + number (values.toneHz) + " Hz, level " + number (values.levelDb) + " dB";
}

juce::String mixText (const RenderOptions& options)
{
    juce::StringArray parts;

    if (options.noise.value_or (NoiseColour::none) != NoiseColour::none)
        parts.add (juce::String (noise_and_fades::wordOf (*options.noise)) + " noise at "
                   + number (options.noiseDb.value_or (noise_and_fades::noiseLevel.defaultValue)) + " dB");

    if (options.background != juce::File())
        parts.add ("background " + options.background.getFileName() + " at " + number (options.backgroundDb) + " dB");

    if (options.fadeInSeconds > 0.0 || options.fadeOutSeconds > 0.0)
        parts.add ("fades " + number (options.fadeInSeconds) + " s in, " + number (options.fadeOutSeconds) + " s out");

    parts.add (describe (options.format) + ", " + juce::String ((int) options.sampleRate) + " Hz, blocks of " + juce::String (options.blockSize));
    return parts.joinIntoString ("; ");
}
} // namespace

Tags tagsFor (const RenderOptions& options)
{
    const auto software = "kestrova-render (Kestrova " + juce::String (JucePlugin_VersionString) + ")";
    const auto length = juce::String (session::formatTime (options.seconds));

    if (options.sessionName.isEmpty())
    {
        const auto settings = fixedSettingsText (options.session.valuesAt (0.0));
        return { "Kestrova: " + settings, settings + " for " + length + "; " + mixText (options), software };
    }

    const auto sessionFile = juce::File (options.sessionName).getFileName();
    return { "Kestrova: " + juce::File (options.sessionName).getFileNameWithoutExtension(),
             "session " + sessionFile + ", " + length + "; " + mixText (options),
             software };
}

juce::StringPairArray writerMetadata (OutputFormat format, const Tags& tags)
{
    juce::StringPairArray metadata;

    if (format == OutputFormat::ogg)
    {
        metadata.set (juce::OggVorbisAudioFormat::id3title, tags.title);
        metadata.set (juce::OggVorbisAudioFormat::id3comment, tags.comment);
        metadata.set (juce::OggVorbisAudioFormat::encoderName, tags.software);
    }
    else if (extensionOf (format) == ".wav")
    {
        metadata.set (juce::WavAudioFormat::riffInfoTitle, tags.title);
        metadata.set (juce::WavAudioFormat::riffInfoComment2, tags.comment);
        metadata.set (juce::WavAudioFormat::riffInfoSoftware, tags.software);
    }

    return metadata;
}

bool addFlacComments (const juce::File& file, const Tags& tags)
{
    const std::unique_ptr<FLAC__Metadata_Chain, void (*) (FLAC__Metadata_Chain*)> chain (FLAC__metadata_chain_new(), &FLAC__metadata_chain_delete);

    if (chain == nullptr || ! FLAC__metadata_chain_read (chain.get(), file.getFullPathName().toRawUTF8()))
        return false;

    const std::unique_ptr<FLAC__Metadata_Iterator, void (*) (FLAC__Metadata_Iterator*)> block (FLAC__metadata_iterator_new(), &FLAC__metadata_iterator_delete);
    FLAC__metadata_iterator_init (block.get(), chain.get());

    while (FLAC__metadata_iterator_get_block_type (block.get()) != FLAC__METADATA_TYPE_VORBIS_COMMENT)
        if (! FLAC__metadata_iterator_next (block.get()))
            return false; // libFLAC always writes one, with its vendor string

    auto* comments = FLAC__metadata_iterator_get_block (block.get());

    for (const auto& [name, value] : { std::pair ("TITLE", tags.title), std::pair ("COMMENT", tags.comment), std::pair ("ENCODER", tags.software) })
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry {};

        if (! FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair (&entry, name, value.toRawUTF8())
            || ! FLAC__metadata_object_vorbiscomment_append_comment (comments, entry, false))
            return false;
    }

    return FLAC__metadata_chain_write (chain.get(), true, false);
}
} // namespace render
