/*
 * Builds the title, comment and software texts that describe a render, and puts them into the form
 * its file format can store. The comment is pieced together from small texts, each of which may be
 * empty and is then left out, so that a tag names just what the render itself decided and leaves
 * the rest to the session file it names. For most containers the texts become key and value pairs
 * for the writer. FLAC files are instead reopened and changed once they are complete.
 */
#include "tags.h"

#include <FLAC/metadata.h>

namespace render
{
namespace
{
// Two decimals at most, without idle zeros: 7.50 gives "7.5" and 200.00 gives "200". The zeros go
// before the point, in two steps, because trimming both kinds together would turn "200.00" into
// "2".
juce::String number (double value) { return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }

/** The settings the render holds at one value: all of them without a session, and those
    that --set holds over a session's points. "beat 7 Hz, tone 200 Hz, level -18 dB".
*/
juce::String heldSettingsText (const RenderOptions& options)
{
    juce::StringArray parts;
    // A held setting has a single point, so its value at 0 s is its value throughout.
    const auto values = options.session.valuesAt (0.0);

    for (auto setting : session::allSettings)
        if (options.sessionName.isEmpty() || options.session.isHeld (setting))
            parts.add (juce::String (session::nameOf (setting)) + " " + number (values.get (setting)) + " " + session::parameterOf (setting).unit);

    return parts.joinIntoString (", ");
}

/** The noise bed where the render holds a part of it (--noise, --noise-db), or empty when it
    plays the session's own noise or none at all.
*/
juce::String heldNoiseText (const session::Session& session)
{
    using session::NoisePart;
    const auto colourHeld = session.isHeld (NoisePart::colour);
    const auto levelHeld = session.isHeld (NoisePart::level);

    // Without colour points the session has no noise bed to describe, even when a level is held.
    if (session.noisePointsOf (NoisePart::colour).empty() || ! (colourHeld || levelHeld))
        return {};

    const auto noise = session.noiseAt (0.0);
    // A level that follows the session's own points may change over time, so no single figure is
    // written for it. With no level points at all, the one noiseAt falls back to is written.
    const auto levelFromTheSession = ! levelHeld && ! session.noisePointsOf (NoisePart::level).empty();
    const auto levelText = levelFromTheSession ? juce::String() : " at " + number (noise.levelDb) + " dB";

    // Only the level is held here, and the colour stays the session's: "noise at -42 dB".
    if (! colourHeld)
        return "noise" + levelText;

    if (noise.colour == NoiseColour::none)
        return "noise off";

    return juce::String (noise_and_fades::wordOf (noise.colour)) + " noise" + levelText;
}

juce::String mixText (const RenderOptions& options)
{
    juce::StringArray parts;

    if (const auto noise = heldNoiseText (options.session); noise.isNotEmpty())
        parts.add (noise);

    // A default-constructed File stands for no background.
    if (options.background != juce::File())
        parts.add ("background " + options.background.getFileName() + " at " + number (options.backgroundDb) + " dB");

    if (options.fadeInSeconds > 0.0 || options.fadeOutSeconds > 0.0)
        parts.add ("fades " + number (options.fadeInSeconds) + " s in, " + number (options.fadeOutSeconds) + " s out");

    parts.add (describe (options.format, options.encoding) + ", " + juce::String ((int) options.sampleRate) + " Hz, blocks of " + juce::String (options.blockSize));
    return parts.joinIntoString ("; ");
}
} // namespace

Tags tagsFor (const RenderOptions& options)
{
    const auto software = "kestrova-render (Kestrova " + juce::String (JucePlugin_VersionString) + ")";
    const auto length = juce::String (session::formatTime (options.seconds));

    const auto settings = heldSettingsText (options);

    if (options.sessionName.isEmpty())
        return { "Kestrova: " + settings, settings + " for " + length + "; " + mixText (options), software };

    // Only the file's name goes into the tags, not the folders that lead to it.
    const auto sessionFile = juce::File (options.sessionName).getFileName();
    return { "Kestrova: " + juce::File (options.sessionName).getFileNameWithoutExtension(),
             "session " + sessionFile + ", " + length + "; " + (settings.isEmpty() ? juce::String() : settings + "; ") + mixText (options),
             software };
}

juce::StringPairArray writerMetadata (OutputFormat format, const Tags& tags)
{
    juce::StringPairArray metadata;

    // The keys differ because each writer looks for its own; a format that matches no branch gets
    // an empty set.
    if (format == OutputFormat::ogg)
    {
        metadata.set (juce::OggVorbisAudioFormat::id3title, tags.title);
        metadata.set (juce::OggVorbisAudioFormat::id3comment, tags.comment);
        metadata.set (juce::OggVorbisAudioFormat::encoderName, tags.software);
    }
    else if (format == OutputFormat::mp3 || format == OutputFormat::opus)
    {
        metadata.set ("TITLE", tags.title);
        metadata.set ("COMMENT", tags.comment);
        metadata.set ("ENCODER", tags.software);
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
    // The chain owns the file's metadata blocks in memory, and the iterator below only walks them.
    // The iterator is declared after the chain and so is deleted before it.
    const std::unique_ptr<FLAC__Metadata_Chain, void (*) (FLAC__Metadata_Chain*)> chain (FLAC__metadata_chain_new(), &FLAC__metadata_chain_delete);

    if (chain == nullptr || ! FLAC__metadata_chain_read (chain.get(), file.getFullPathName().toRawUTF8()))
        return false;

    const std::unique_ptr<FLAC__Metadata_Iterator, void (*) (FLAC__Metadata_Iterator*)> block (FLAC__metadata_iterator_new(), &FLAC__metadata_iterator_delete);
    FLAC__metadata_iterator_init (block.get(), chain.get());

    while (FLAC__metadata_iterator_get_block_type (block.get()) != FLAC__METADATA_TYPE_VORBIS_COMMENT)
        if (! FLAC__metadata_iterator_next (block.get()))
            return false; // libFLAC always writes one, with its vendor string

    // The block still belongs to the chain, so it is edited in place and must not be deleted here.
    auto* comments = FLAC__metadata_iterator_get_block (block.get());

    for (const auto& [name, value] : { std::pair ("TITLE", tags.title), std::pair ("COMMENT", tags.comment), std::pair ("ENCODER", tags.software) })
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry {};

        // The first call allocates the entry's text; appending with false hands that memory to the
        // block instead of copying it.
        if (! FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair (&entry, name, value.toRawUTF8())
            || ! FLAC__metadata_object_vorbiscomment_append_comment (comments, entry, false))
            return false;
    }

    // The first flag lets libFLAC use the file's padding, so the audio need not be moved when the
    // new comments fit; the second gives up keeping the file's old times and attributes.
    return FLAC__metadata_chain_write (chain.get(), true, false);
}
} // namespace render
