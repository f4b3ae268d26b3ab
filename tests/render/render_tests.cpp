// kestrova-render run as a process with the built module: glides, jumps, fades, levels, fixed
// settings against the processor's own render, output formats, the noise bed's level and a
// session's noise, background music, the plot, the error table and interruption.

#include "plot.h"
#include "processor_fixture.h"
#include "render_fixture.h"

#include <FLAC/metadata.h>
#include <csignal>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Failures are recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. If decoding fails the caller gets an empty Decoded without channels or samples, so a test
// that indexes the audio should assert its length first. The output name goes last, after the
// options.
Decoded renderAndDecode (const RenderFolder& folder, const juce::StringArray& args, const juce::String& output)
{
    auto allArgs = args;
    allArgs.addArray ({ "--quiet", output });
    const auto run = folder.run (allArgs);
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.isEmpty()) << run.err;

    auto decoded = decode (folder.file (output));
    EXPECT_TRUE (decoded.has_value()) << output;
    return decoded ? *decoded : Decoded {};
}
} // namespace

namespace
{
/** A test signal of whole-hertz sines, so that one second of it loops without a seam. */
double backgroundSignal (int channel, double seconds)
{
    // 220, 440 and 1000 Hz each complete whole cycles in a second, so folding the time changes
    // nothing but the size of the sine's argument. The time should not be negative, since fmod
    // would keep its sign.
    const auto t = std::fmod (seconds, 1.0);
    const auto twoPi = juce::MathConstants<double>::twoPi;
    // The channel number shifts the first sine by a radian, which makes left and right differ. The
    // amplitudes add up to 0.6 at most, so the signal itself stays below full scale.
    return 0.3 * std::sin (twoPi * 220.0 * t + channel) + 0.2 * std::sin (twoPi * 440.0 * t + 1.0) + 0.1 * std::sin (twoPi * 1000.0 * t);
}

void writeBackground (const juce::File& file, double sampleRate, int channels)
{
    // As many frames as the sample rate make exactly one second, the length after which the signal
    // repeats. The rate has to be a whole number for that.
    juce::AudioBuffer<float> audio (channels, (int) sampleRate);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, (float) backgroundSignal (channel, i / sampleRate));

    std::unique_ptr<juce::AudioFormat> format;

    if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension ("ogg"))
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // The stream stays owned here until a writer exists, so it is also destroyed if the format
    // refuses the settings.
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 24, {}, 8));
    ASSERT_NE (writer, nullptr);
    // A writer that was made owns the stream and deletes it. Releasing it here, after the check,
    // avoids both a leak and a double deletion.
    stream.release();
    // The writer completes the file when it is destroyed at the end of this function, so the file
    // can be read once the function has returned.
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace

//==============================================================================
TEST (RenderSession, GlideIsFollowedEverySecond)
{
    RenderFolder folder;
    // The beat glides linearly from 20 to 6 Hz. The last point also ends the session, which gives
    // the 60 seconds expected below.
    folder.writeText ("glide.kses", "0:00 beat 20 tone 200 level -18\n1:00 beat 6\n");
    const auto decoded = renderAndDecode (folder, { "--session", "glide.kses", "--format", "wav32f" }, "glide.wav");
    // The windows below reach up to 59.5 s, so a shorter render has to stop the test here.
    ASSERT_EQ (decoded.audio.getNumSamples(), 60 * 48000);

    for (int second = 1; second < 60; ++second)
    {
        // Over a linear glide the mean frequency of a window equals the value at its centre, so a
        // window of one second around each second can be compared with that moment.
        const auto from = second - 0.5, to = second + 0.5;
        // The beat is the right channel's frequency minus the left's.
        const auto beat = frequencyBetween (decoded, 1, from, to) - frequencyBetween (decoded, 0, from, to);
        // 14 Hz are lost over 60 s: at 30 s the beat should be 20 - 14 * 30 / 60 = 13 Hz.
        EXPECT_NEAR (beat, 20.0 - 14.0 * second / 60.0, 0.05) << "at " << second << " s";
    }
}

TEST (RenderSession, JumpLandsWithinOneBlock)
{
    RenderFolder folder;
    // With the word jump the beat stays at 10 Hz up to 2 s and changes there. Without it, it would
    // glide from 10 to 30 Hz over those two seconds.
    folder.writeText ("jump.kses", "0 beat 10 tone 200\n2 jump beat 30\n4 end\n");
    const auto decoded = renderAndDecode (folder, { "--session", "jump.kses", "--block-size", "512", "--format", "wav32f" }, "jump.wav");

    // Held, not gliding, before the jump; the new beat after it.
    EXPECT_NEAR (frequencyBetween (decoded, 1, 0.5, 1.95) - frequencyBetween (decoded, 0, 0.5, 1.95), 10.0, 0.01);
    // The windows stop 50 ms before the jump and start 50 ms after it. A block of 512 samples
    // lasts 10.7 ms, so neither contains the change.
    EXPECT_NEAR (frequencyBetween (decoded, 1, 2.05, 3.9) - frequencyBetween (decoded, 0, 2.05, 3.9), 30.0, 0.01);

    // The right channel's period changes from 1/210 s to 1/230 s: find the first rising zero
    // crossing after which a whole period is the short one.
    const auto* right = decoded.audio.getReadPointer (1);
    // Positions are in samples with a fraction, found on the straight line between the two samples
    // around zero. From -0.1 to 0.3 the crossing lies a quarter of the way: -0.1 / (-0.1 - 0.3) =
    // 0.25. Whole samples would be too coarse to tell periods apart reliably.
    std::vector<double> crossings;

    for (int i = 1; i < decoded.audio.getNumSamples(); ++i)
        if (right[i - 1] < 0.0f && right[i] >= 0.0f)
            crossings.push_back (i - 1 + right[i - 1] / (right[i - 1] - right[i]));

    const auto jumpSample = 2.0 * 48000.0;
    std::optional<double> change;

    // 220 Hz is halfway between the old 210 Hz and the new 230 Hz, so rounding in a crossing
    // cannot pass for the change. The start of the first faster period is kept, and the loop stops
    // there.
    for (std::size_t i = 0; i + 1 < crossings.size() && ! change; ++i)
        if (48000.0 / (crossings[i + 1] - crossings[i]) > 220.0)
            change = crossings[i];

    ASSERT_TRUE (change.has_value());
    const auto period = 48000.0 / 210.0;
    // The jump may fall inside a period, whose mean can already be above 220 Hz though it began
    // before the jump. Hence the allowance of one old period, 48000 / 210 = 228.6 samples, before
    // sample 96000.
    EXPECT_GE (*change, jumpSample - period);
    // A change may wait for the next block to begin, so it may come up to 512 samples late, at
    // sample 96512.
    EXPECT_LE (*change, jumpSample + 512.0);
}

TEST (RenderSession, FadesStartAndEndInExactSilence)
{
    // With a noise bed and background music every sample would be non-zero without the fades.
    RenderFolder folder;
    writeBackground (folder.file ("music.wav"), 44100.0, 2);
    // Fades of 1 s and 1.5 s in a render of 4 s leave the full level between 1 s and 2.5 s.
    const auto decoded = renderAndDecode (folder,
                                          { "--set", "levelDb=-18", "--seconds", "4", "--fade-in", "1", "--fade-out", "1.5", "--noise", "white", "--noise-db", "-30", "--background", "music.wav", "--background-db", "-20", "--format", "wav32f" },
                                          "fades.wav");
    const auto total = decoded.audio.getNumSamples();
    // The last sample is addressed from the end, so the length has to be right before the ends
    // mean anything.
    ASSERT_EQ (total, 4 * 48000);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* data = decoded.audio.getReadPointer (channel);
        EXPECT_EQ (data[0], 0.0f);
        EXPECT_EQ (data[total - 1], 0.0f);
        // -0.0 compares equal to 0.0, so the sign bit is looked at as well: the ends have to be
        // positive zeros.
        EXPECT_FALSE (std::signbit (data[0]) || std::signbit (data[total - 1]));
        // The neighbours of the end samples already sound, which shows that the silence is one
        // sample long at each end and that the mix is really there.
        EXPECT_NE (data[1], 0.0f);
        EXPECT_NE (data[total - 2], 0.0f);

        // Rising through the fade-in, falling through the fade-out.
        const auto peakIn = [&] (double from, double to)
        { return tone_analysis::peakLevel (data + (int) (from * 48000), (std::size_t) ((to - from) * 48000)); };
        // The first tenth of the fade-in is compared with its middle, and on the next line the
        // middle with the full level after it.
        EXPECT_LT (peakIn (0.0, 0.1), peakIn (0.45, 0.55));
        EXPECT_LT (peakIn (0.45, 0.55), peakIn (1.2, 1.3));
        // The fade-out runs from 2.5 s to 4 s, so this compares its last tenth of a second with a
        // stretch about halfway through.
        EXPECT_LT (peakIn (3.9, 4.0), peakIn (3.2, 3.3));
    }
}

TEST (RenderSession, LevelBetweenTheFadesIsTheSetLevel)
{
    const std::vector<double> levels { -6.0, -18.0, -42.5 };
    RenderFolder folder;

    for (const auto level : levels)
    {
        // Fades of half a second at both ends of 3 s leave 2 s at the set level. Each round writes
        // level.wav anew.
        const auto decoded = renderAndDecode (folder, { "--set", "levelDb=" + juce::String (level), "--seconds", "3", "--fade-in", "0.5", "--fade-out", "0.5", "--format", "wav32f" }, "level.wav");

        for (int channel = 0; channel < 2; ++channel)
        {
            // The window starts at sample 24000, where the fade-in ends, and its 96000 samples
            // stop at 120000, where the fade-out begins.
            const auto steadyPeak = tone_analysis::peakLevel (decoded.audio.getReadPointer (channel, 24000), 2 * 48000);
            // At 220 Hz the sample nearest a crest lies less than 0.001 dB below it, so measuring
            // the peak on samples fits well within the tolerance.
            EXPECT_NEAR (juce::Decibels::gainToDecibels ((double) steadyPeak), level, 0.01) << "channel " << channel;
        }
    }
}

TEST (RenderSession, FixedSettingsEqualTheProcessorsOwnRender)
{
    // Both renders use the same block size, since the comparison below is for exact equality and
    // allows no difference that comes from how the samples are split up.
    constexpr int blockSize = 256;
    RenderFolder folder;
    const auto decoded = renderAndDecode (folder,
                                          { "--set", "baseFreq=180", "--set", "binauralFreq=7.5", "--set", "levelDb=-18", "--seconds", "1", "--block-size", juce::String (blockSize), "--format", "wav32f" },
                                          "fixed.wav");

    ProcessorDriver driver (48000.0, blockSize);
    driver.set ("baseFreq", 180.0f);
    driver.set ("binauralFreq", 7.5f);
    driver.set ("levelDb", -18.0f);
    // The driver is prepared again after the settings are made, so the render starts from them and
    // not from a change out of the earlier values.
    driver.prepare (48000.0, blockSize);
    // 48000 samples are the one second that the command line asks for.
    const auto expected = driver.render (48000, { blockSize });

    ASSERT_EQ (decoded.audio.getNumSamples(), 48000);

    for (int channel = 0; channel < 2; ++channel)
    {
        // Differences are counted and reported once per channel, as an expectation for each sample
        // could print 48000 messages. The comparison is exact because the float file stores the
        // samples without rounding.
        int differing = 0;

        for (int i = 0; i < 48000; ++i)
            differing += decoded.audio.getSample (channel, i) != expected[(std::size_t) channel][(std::size_t) i] ? 1 : 0;

        EXPECT_EQ (differing, 0) << "channel " << channel;
    }
}

TEST (RenderSession, FixedSettingKeepsTheLengthOfASessionWithoutEnd)
{
    RenderFolder folder;
    // There is no end line, so the last point, at 2.5 s, sets the length: 120000 samples.
    folder.writeText ("beats.kses", "0 beat 20\n2.5 beat 4\n");
    const auto decoded = renderAndDecode (folder, { "--session", "beats.kses", "--set", "binauralFreq=7", "--format", "wav32f" }, "held.wav");
    ASSERT_EQ (decoded.audio.getNumSamples(), (int) (2.5 * 48000));
    // The held 7 Hz has to replace the session's glide. If the glide from 20 to 4 Hz were
    // followed, the mean over this window, centred on 1.3 s, would be 11.7 Hz.
    EXPECT_NEAR (frequencyBetween (decoded, 1, 0.2, 2.4) - frequencyBetween (decoded, 0, 0.2, 2.4), 7.0, 0.01);
}

TEST (RenderSession, ASessionWithAByteOrderMarkAndWindowsLineEndsRenders)
{
    RenderFolder folder;
    // The literal is split after the byte order mark because a hexadecimal escape takes in every
    // hex digit that follows: \xBF and the 0 of the first time would be read as one number.
    const std::string text = "\xEF\xBB\xBF"
                             "0 beat 9\r\n1.5 end\r\n";
    // Written as raw bytes, so that no conversion of text touches the mark or the line ends.
    ASSERT_TRUE (folder.file ("bom.kses").replaceWithData (text.data(), text.size()));
    const auto decoded = renderAndDecode (folder, { "--session", "bom.kses", "--format", "wav32f" }, "bom.wav");
    // The end line gives the length, 1.5 * 48000 = 72000 samples, so the carriage return after the
    // word end must not hinder its reading.
    ASSERT_EQ (decoded.audio.getNumSamples(), (int) (1.5 * 48000));
    EXPECT_NEAR (frequencyBetween (decoded, 1, 0.2, 1.4) - frequencyBetween (decoded, 0, 0.2, 1.4), 9.0, 0.01);
}

//==============================================================================
TEST (RenderOutput, FormatsAndRates)
{
    // Every file decodes to the tones at their level: the plug-in's defaults, 200 and 220 Hz at
    // -24 dBFS (a sine's RMS level is 3.01 dB below its peak). The lossy files decode gapless to
    // their exact length, except where sox reads an MP3 file in whole frames.
    struct Case
    {
        juce::String output;
        juce::StringArray options;
        double sampleRate;
        juce::String formatName;
        int bits; // 0 for the lossy formats, which have no bit depth
        bool floatingPoint;
        juce::String decoder; // empty: by the extension
    };

    // Rows without a --format option take the format from the file extension: .wav and .flac come
    // out as 24 bits. The sample rate is passed to the renderer in each case and then expected of
    // the decoded file.
    const std::vector<Case> cases {
        { "a.wav", {}, 48000.0, "WAV file", 24, false, "" },
        { "b.wav", { "--format", "wav16" }, 44100.0, "WAV file", 16, false, "" },
        { "c.wav", { "--format", "wav32f" }, 96000.0, "WAV file", 32, true, "" },
        { "d.flac", {}, 44100.0, "FLAC file", 24, false, "" },
        { "e.flac", { "--format", "flac16" }, 96000.0, "FLAC file", 16, false, "" },
        { "f.ogg", {}, 48000.0, "Ogg-Vorbis file", 0, false, "" },
        { juce::String::repeatedString ("g", 245) + ".wav", {}, 48000.0, "WAV file", 24, false, "" }, // a name as long as a file system takes
        { "h.mp3", {}, 44100.0, "MP3 file", 0, false, "" },
        { "i.mp3", { "--bitrate", "128" }, 48000.0, "MP3 file", 0, false, "" },
        { "j.mp3", { "--quality", "7" }, 48000.0, "MP3 file", 0, false, "sox" },
        { "k.opus", {}, 48000.0, "Ogg Opus file", 0, false, "" },
        { "l.opus", { "--bitrate", "48" }, 48000.0, "Ogg Opus file", 0, false, "" },
    };

    RenderFolder folder;
    // 3.01 dB is 20 * log10 (sqrt 2), the distance between a sine's peak and its RMS level, so the
    // target is -27.01 dB.
    const auto expectedRmsDb = -24.0 - 3.01;

    for (const auto& c : cases)
    {
        // The options are copied because the case is const. The output name has to come last.
        auto args = c.options;
        args.addArray ({ "--seconds", "1.5", "--sample-rate", juce::String ((int) c.sampleRate), "--quiet", c.output });
        const auto run = folder.run (args);
        ASSERT_EQ (run.exitCode, 0) << c.output << ": " << run.err;
        EXPECT_TRUE (run.err.isEmpty()) << run.err;

        const auto decoded = c.decoder.isEmpty() ? decode (folder.file (c.output)) : decodeWith (c.decoder, folder.file (c.output));
        ASSERT_TRUE (decoded.has_value()) << c.output;
        EXPECT_EQ (decoded->formatName, c.formatName) << c.output;
        EXPECT_EQ (decoded->sampleRate, c.sampleRate) << c.output;
        EXPECT_EQ (decoded->audio.getNumChannels(), 2) << c.output;

        // sox keeps the encoder's delay and padding, so its result has to be longer than the 72000
        // samples rendered. The other decoders have to give the exact number.
        if (c.decoder == "sox")
            EXPECT_GT (decoded->audio.getNumSamples(), (int) (1.5 * c.sampleRate)) << c.output;
        else
            EXPECT_EQ (decoded->audio.getNumSamples(), (int) (1.5 * c.sampleRate)) << c.output;

        if (c.bits != 0)
        {
            EXPECT_EQ (decoded->bitsPerSample, c.bits) << c.output;
            EXPECT_EQ (decoded->floatingPoint, c.floatingPoint) << c.output;
        }

        // The window leaves out 0.2 s at the start and 0.1 s at the end, where a lossy codec's
        // edges and sox's padding would disturb the measurement.
        EXPECT_NEAR (frequencyBetween (*decoded, 0, 0.2, 1.4), 200.0, 0.05) << c.output;
        EXPECT_NEAR (frequencyBetween (*decoded, 1, 0.2, 1.4), 220.0, 0.05) << c.output;

        // From 0.2 s on, 1.2 s hold 240 whole periods of 200 Hz and 264 of 220 Hz, so no partial
        // period shifts the RMS value. The tolerance of 0.5 dB leaves room for the lossy codecs.
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (rmsDb (decoded->audio.getReadPointer (channel, (int) (0.2 * c.sampleRate)), (int) (1.2 * c.sampleRate)), expectedRmsDb, 0.5) << c.output;

        // Another reader finds nothing amiss in the headers (sox warns of a float WAV without
        // the extension of its format chunk); it reads every format but Opus.
        if (! c.output.endsWith (".opus"))
        {
            juce::ChildProcess sox;
            // With -n as its output sox opens and decodes the file but writes none. Standard error
            // alone is collected, as warnings go there.
            ASSERT_TRUE (sox.start (juce::StringArray { "sox", folder.file (c.output).getFullPathName(), "-n" }, juce::ChildProcess::wantStdErr));
            // Reading returns when the process has closed its output, so the exit code is asked
            // for after it.
            EXPECT_EQ (sox.readAllProcessOutput(), "") << c.output;
            EXPECT_EQ (sox.getExitCode(), 0u) << c.output;
        }
    }
}

/** The shift of b against a (in samples, within maximumLag) at which a window of channel 0
    starting at the given sample matches best.
*/
int bestLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int windowStart, int windowLength, int maximumLag)
{
    // Starting far below any real correlation makes the first lag count even when its sum is
    // negative. On equal sums the smaller lag stays, since a later one has to be strictly better.
    auto best = 0;
    auto bestCorrelation = -1.0e300;

    // The samples of b are read from windowStart - maximumLag up to windowStart + windowLength +
    // maximumLag, so the caller has to keep that range inside the buffer. A positive result means
    // that b is late.
    for (int lag = -maximumLag; lag <= maximumLag; ++lag)
    {
        double correlation = 0.0;

        // The sum is not normalised. That is enough here, because the window of a is the same for
        // each lag and the level of b hardly varies within the shift.
        for (int i = windowStart; i < windowStart + windowLength; ++i)
            correlation += (double) a.getSample (0, i) * (double) b.getSample (0, i + lag);

        if (correlation > bestCorrelation)
            std::tie (best, bestCorrelation) = std::pair (lag, correlation);
    }

    return best;
}

TEST (RenderOutput, Mp3AndOpusDecodeToTheRenderedSamplesInPlaceAndWithoutGaps)
{
    // White noise under the tones makes a shift by one sample show: near the start and near the
    // end, the decoded file matches the lossless render best where nothing is shifted, and it
    // has the render's length. Three seconds make more than one chunk for the encoder.
    RenderFolder folder;
    // The options come by value, so each call extends its own copy and the lists in the loop below
    // stay as they are.
    const auto withMix = [] (juce::StringArray options)
    {
        options.addArray ({ "--seconds", "3", "--noise", "white", "--noise-db", "-30" });
        return options;
    };
    // The comparison rests on the renderer giving the same noise in each run, since the lossy
    // files come from renders of their own and not from this one.
    const auto reference = renderAndDecode (folder, withMix ({ "--format", "wav32f" }), "reference.wav");
    // The window is a quarter of a second at 48000 Hz. The lag searched on either side is about 31
    // ms.
    const auto length = reference.audio.getNumSamples(), window = 12000, maximumLag = 1500;
    ASSERT_EQ (length, 3 * 48000);

    // MP3 is tried with a variable and a constant bit rate, and Opus with its default.
    for (const auto& [output, options] : { std::pair ("vbr.mp3", juce::StringArray()), std::pair ("cbr.mp3", juce::StringArray { "--bitrate", "320" }), std::pair ("a.opus", juce::StringArray()) })
    {
        const auto decoded = renderAndDecode (folder, withMix (options), output);
        // This must stop the test: the search at the end of the file reads up to the last sample
        // of the expected length.
        ASSERT_EQ (decoded.audio.getNumSamples(), length) << output;
        // The window starts at maximumLag, so the largest negative shift reads from sample 0.
        EXPECT_EQ (bestLag (reference.audio, decoded.audio, maximumLag, window, maximumLag), 0) << output << ", at the start";
        // Here the largest positive shift ends exactly on the last sample: (length - 1500 - 12000)
        // + 12000 + 1500 = length.
        EXPECT_EQ (bestLag (reference.audio, decoded.audio, length - maximumLag - window, window, maximumLag), 0) << output << ", at the end";
    }
}

/** MP3's ID3v2 frames and Opus's comments as Mutagen reads them, under the Vorbis names. */
std::map<juce::String, juce::String> tagsReadByMutagen (const juce::File& file)
{
    const auto listing = file.getSiblingFile ("tags.txt");
    const auto command = "mutagen-inspect " + RenderFolder::quoted (file.getFullPathName()) + " >" + RenderFolder::quoted (listing.getFullPathName());
    std::map<juce::String, juce::String> tags;

    // A failed command gives an empty map, which the caller sees as missing tags.
    if (std::system (command.toRawUTF8()) != 0)
        return tags;

    // The first three prefixes are ID3v2 frames and the rest Opus comments. The comment frame is
    // matched with an empty description and the language eng, so a frame with other values there
    // is passed over.
    const std::vector<std::pair<juce::String, juce::String>> names { { "TIT2=", "TITLE" }, { "COMM==eng=", "COMMENT" }, { "TSSE=", "ENCODER" }, { "TITLE=", "TITLE" }, { "COMMENT=", "COMMENT" }, { "ENCODER=", "ENCODER" } };
    juce::StringArray lines;
    lines.addLines (listing.loadFileAsString());
    listing.deleteFile();

    // The value is what follows the prefix to the end of the line, so an equals sign within it is
    // kept. Lines that match no prefix, such as the listing's own headings, are skipped.
    for (const auto& line : lines)
        for (const auto& [prefix, name] : names)
            if (line.startsWith (prefix))
                tags[name] = line.fromFirstOccurrenceOf (prefix, false, false);

    return tags;
}

/** The metadata a player shows: WAV INFO and Ogg Vorbis comments as JUCE reads them, FLAC's
    Vorbis comments as libFLAC reads them, MP3's and Opus's as Mutagen does, under the Vorbis names.
*/
std::map<juce::String, juce::String> tagsOf (const juce::File& file)
{
    std::map<juce::String, juce::String> tags;

    // hasFileExtension takes several extensions separated by semicolons.
    if (file.hasFileExtension ("mp3;opus"))
        return tagsReadByMutagen (file);

    if (file.hasFileExtension ("flac"))
    {
        FLAC__StreamMetadata* comments = nullptr;

        // On success libFLAC allocates the block, which then belongs to this function until it is
        // deleted below. On failure the map stays empty.
        if (FLAC__metadata_get_tags (file.getFullPathName().toRawUTF8(), &comments))
        {
            for (FLAC__uint32 i = 0; i < comments->data.vorbis_comment.num_comments; ++i)
            {
                // An entry is UTF-8 text of the form NAME=value. It is split at the first equals
                // sign, so TITLE=a=b gives the name TITLE and the value a=b.
                const auto entry = juce::String::fromUTF8 ((const char*) comments->data.vorbis_comment.comments[i].entry);
                tags[entry.upToFirstOccurrenceOf ("=", false, false)] = entry.fromFirstOccurrenceOf ("=", false, false);
            }

            FLAC__metadata_object_delete (comments);
        }

        return tags;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // WAV and Ogg Vorbis use different keys for the same three tags. Both sets are looked up in
    // whichever file it is, and the keys it does not have are skipped.
    const std::vector<std::pair<juce::String, juce::String>> names { { juce::WavAudioFormat::riffInfoTitle, "TITLE" }, { juce::WavAudioFormat::riffInfoComment2, "COMMENT" }, { juce::WavAudioFormat::riffInfoSoftware, "ENCODER" }, { juce::OggVorbisAudioFormat::id3title, "TITLE" }, { juce::OggVorbisAudioFormat::id3comment, "COMMENT" }, { juce::OggVorbisAudioFormat::encoderName, "ENCODER" } };

    // With an unreadable file the reader is null and the map stays empty, so the caller's
    // comparison fails instead of the access.
    for (const auto& [key, name] : names)
        if (reader != nullptr && reader->metadataValues.containsKey (key))
            tags[name] = reader->metadataValues[key];

    return tags;
}

// On a terminal the progress line is redrawn in place; a line wider than the terminal would wrap
// and start a new line at each redraw.
TEST (RenderOutput, TheProgressLineFitsANarrowTerminal)
{
    RenderFolder folder;
    constexpr int columns = 40;
    // An hour at 48000 Hz in 16-bit stereo is 3600 * 48000 * 4 = 691200000 bytes, which the
    // scratch folder has to hold until it is deleted at the end of the test.
    const auto render = RenderFolder::quoted (KESTROVA_RENDER_PATH) + " --plugin " + RenderFolder::quoted (builtModule().getFullPathName())
                        + " --seconds 3600 --format wav16 long.wav";
    // The fixture's run sends the output to files, so the renderer is started through script,
    // which gives it a terminal. stty narrows that terminal first. The inner command is already
    // quoted and is quoted again as a whole, to pass through two shells. With -e script returns
    // the command's exit code.
    const auto command = "cd " + RenderFolder::quoted (folder.folder.getFullPathName()) + " && script -qec "
                         + RenderFolder::quoted ("stty cols " + juce::String (columns) + "; " + render) + " /dev/null >terminal.txt";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0);

    // Each redraw goes back to the start of the line with a carriage return, so splitting there as
    // well as at newlines makes every redraw a token of its own.
    const auto terminal = juce::StringArray::fromTokens (folder.file ("terminal.txt").loadFileAsString(), "\r\n", "");
    auto progressLines = 0;

    for (const auto& line : terminal)
    {
        // A progress line is known by its opening bracket; other output is left out of the width
        // check.
        if (! line.startsWith ("["))
            continue;

        ++progressLines;
        // Strictly less than the width: at 40 columns a line may have 39 characters, which keeps
        // the cursor off the last column's edge.
        EXPECT_LT (line.length(), columns) << line;
    }

    // Without this check a render that drew no progress line would pass the loop above.
    EXPECT_GT (progressLines, 0) << "an hour takes seconds to render, and the line shows after one";
}

TEST (RenderOutput, FilesNameTheirSessionAndSettingsInTheirMetadata)
{
    // The comment names every setting the command line holds over the session's.
    struct Case
    {
        juce::StringArray args;
        juce::String output, title, comment;
    };

    RenderFolder folder;
    folder.writeText ("evening calm.kses", "0 beat 20\n1 theta\n1.5 end\n");
    // This session has noise of its own, so the cases that use it show how the command line's
    // noise options are named when they replace just a part of it.
    folder.writeText ("noisy.kses", "0 beat 20 noise pink -40 dB\n1 noise -30 dB\n1.5 end\n");
    // The escapes are UTF-8 bytes. Each is followed by a character that is no hex digit, which
    // keeps it at two digits; a new name has to respect that or split the literal.
    const auto moonName = juce::String::fromUTF8 ("Abend \xf0\x9f\x8c\x99 f\xc3\xbcr Kopfh\xc3\xb6rer \xe2\x80\x93 tief"); // a moon beyond 16 bits, a dash beyond Latin-1
    folder.writeText (moonName + ".kses", "0 beat 20\n1.5 end\n");
    const juce::StringArray noiseAndFade { "--session", "evening calm.kses", "--noise", "pink", "--noise-db", "-38", "--fade-out", "0.5" };
    // The text stops at the semicolon before the format, so one expectation serves the five file
    // types below.
    const auto fadedComment = "session evening calm.kses, 0:01.5; pink noise at -38 dB; fades 0 s in, 0.5 s out;";

    // The comment given is the beginning of the expected one. In the last three rows --noise-db
    // alone is named as a level, --noise off as off, and --noise brown as a colour without a
    // level.
    const std::vector<Case> cases {
        { noiseAndFade, "tagged.wav", "Kestrova: evening calm", fadedComment },
        { noiseAndFade, "tagged.flac", "Kestrova: evening calm", fadedComment },
        { noiseAndFade, "tagged.ogg", "Kestrova: evening calm", fadedComment },
        { noiseAndFade, "tagged.mp3", "Kestrova: evening calm", fadedComment },
        { noiseAndFade, "tagged.opus", "Kestrova: evening calm", fadedComment },
        { { "--session", "evening calm.kses", "--quality", "4" }, "vbr.mp3", "Kestrova: evening calm", "session evening calm.kses, 0:01.5; MP3 VBR quality 4, 48000 Hz, blocks of 512" },
        { { "--session", "evening calm.kses", "--bitrate", "256" }, "cbr.mp3", "Kestrova: evening calm", "session evening calm.kses, 0:01.5; MP3 256 kbps, 48000 Hz" },
        { { "--session", "evening calm.kses", "--bitrate", "96" }, "low.opus", "Kestrova: evening calm", "session evening calm.kses, 0:01.5; Opus 96 kbps, 48000 Hz" },
        { { "--session", moonName + ".kses" }, "moon.mp3", "Kestrova: " + moonName, "session " + moonName + ".kses, 0:01.5; MP3 VBR quality 2" },
        { { "--session", moonName + ".kses" }, "moon.opus", "Kestrova: " + moonName, "session " + moonName + ".kses, 0:01.5; Opus 128 kbps" },
        { { "--session", "evening calm.kses", "--set", "binauralFreq=7" }, "held.wav", "Kestrova: evening calm", "session evening calm.kses, 0:01.5; beat 7 Hz; WAV 24-bit" },
        { { "--session", "noisy.kses", "--noise-db", "-20" }, "level.wav", "Kestrova: noisy", "session noisy.kses, 0:01.5; noise at -20 dB; WAV 24-bit" },
        { { "--session", "noisy.kses", "--noise", "off" }, "off.wav", "Kestrova: noisy", "session noisy.kses, 0:01.5; noise off; WAV 24-bit" },
        { { "--session", "noisy.kses", "--noise", "brown" }, "brown.wav", "Kestrova: noisy", "session noisy.kses, 0:01.5; brown noise; WAV 24-bit" },
    };

    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "--quiet", c.output });
        const auto run = folder.run (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        // The map is not const because operator[] inserts an empty string for a missing tag, which
        // then fails the comparison.
        auto tags = tagsOf (folder.file (c.output));
        EXPECT_EQ (tags["TITLE"], c.title) << c.output;
        EXPECT_TRUE (tags["COMMENT"].startsWith (c.comment)) << c.output << ": " << tags["COMMENT"];
        EXPECT_TRUE (tags["ENCODER"].startsWith ("kestrova-render (Kestrova ")) << c.output;
    }

    // Without a session the title is made of the settings. The tone of 200 Hz was not given, so
    // its default is named too.
    const auto fixed = folder.run ({ "--set", "binauralFreq=7.5", "--set", "levelDb=-18", "--seconds", "1", "--quiet", "fixed.flac" });
    ASSERT_EQ (fixed.exitCode, 0) << fixed.err;
    EXPECT_EQ (tagsOf (folder.file ("fixed.flac"))["TITLE"], "Kestrova: beat 7.5 Hz, tone 200 Hz, level -18 dB");
}

TEST (RenderOutput, SummaryNamesTheFileAndItsMeasurements)
{
    RenderFolder folder;
    // Three seconds at 48000 Hz are the 144000 samples expected in the summary. The right channel
    // should end at 200 + 6 = 206 Hz.
    const auto run = folder.run ({ "--set", "binauralFreq=6", "--set", "levelDb=-18", "--seconds", "3", "--quiet", "s.wav" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    EXPECT_TRUE (run.out.contains ("file: " + folder.file ("s.wav").getFullPathName() + "\n")) << run.out;
    EXPECT_TRUE (run.out.contains ("length: 0:03 (144000 samples)")) << run.out;
    EXPECT_TRUE (run.out.contains ("format: WAV 24-bit, 48000 Hz, stereo")) << run.out;
    EXPECT_TRUE (run.out.contains ("end frequency: left 200.000 Hz, right 206.000 Hz")) << run.out;
    EXPECT_TRUE (run.out.contains ("peak: -18.00 dBFS")) << run.out;

    // Two sines at -18 dBFS peak: -21 dBFS RMS each, +3 dB for two channels, -0.691 dB for LUFS;
    // the K-weighting changes 200 Hz by less than 0.2 dB.
    const auto loudness = run.out.fromFirstOccurrenceOf ("loudness: ", false, false).upToFirstOccurrenceOf (" LUFS", false, false);
    // Traced: -18 - 3.01 + 3.01 - 0.69 = -18.69 LUFS.
    EXPECT_NEAR (loudness.getDoubleValue(), -18.7, 0.2) << run.out;
    // getDoubleValue reads a leading number and ignores what follows, so the text is also checked
    // to be a plain number and to be there at all.
    EXPECT_TRUE (loudness.containsOnly ("-0123456789.") && loudness.isNotEmpty()) << run.out;
}

TEST (RenderOutput, ClippedSamplesAreCountedAndTheSummaryGivesTheFilesPeak)
{
    // Each mix goes past full scale: a 24-bit file clips it, and says by how much the level must
    // come down (the peak of the same mix in a floating-point file, which keeps it).
    RenderFolder folder;
    writeBackground (folder.file ("music.wav"), 48000.0, 2);
    // The peak of a file is the larger of its two channels' peaks.
    const auto filePeak = [] (const Decoded& decoded)
    { return std::max (decoded.audio.getMagnitude (0, 0, decoded.audio.getNumSamples()), decoded.audio.getMagnitude (1, 0, decoded.audio.getNumSamples())); };

    // The first mix overshoots through noise on a tone at full scale, the second through music
    // raised by 12 dB, a factor of about 4.
    for (const auto& options : std::vector<juce::StringArray> { { "--noise", "white", "--noise-db", "-18", "--set", "levelDb=0" },
                                                                { "--set", "levelDb=-6", "--background", "music.wav", "--background-db", "12" } })
    {
        const auto context = options.joinIntoString (" ");
        // Both renders start from copies of the same options, so the float file shows the mix that
        // the 24-bit file has to clip.
        auto floatArgs = options;
        floatArgs.addArray ({ "--seconds", "2", "--quiet", "--format", "wav32f", "float.wav" });
        const auto floatRun = folder.run (floatArgs);
        const auto floatPeakDb = juce::Decibels::gainToDecibels (filePeak (*decode (folder.file ("float.wav"))));
        // The mix has to be well over full scale, or there would be nothing to warn about in the
        // second render.
        ASSERT_GT (floatPeakDb, 1.0f) << context;
        // A float file holds values beyond 1, so nothing is clipped and no warning may appear.
        EXPECT_TRUE (floatRun.err.isEmpty()) << context << "\n"
                                             << floatRun.err;
        EXPECT_TRUE (floatRun.out.contains ("peak: " + juce::String (floatPeakDb, 2) + " dBFS\n")) << context << "\n"
                                                                                                   << floatRun.out;

        auto clippedArgs = options;
        clippedArgs.addArray ({ "--seconds", "2", "--quiet", "clipped.wav" });
        const auto run = folder.run (clippedArgs);
        ASSERT_EQ (run.exitCode, 0) << context << "\n"
                                    << run.err;
        const auto clipped = *decode (folder.file ("clipped.wav"));
        // The largest positive 24-bit value is 8388607 / 8388608, one step below 1. The negative
        // limit is -1 itself, so the comparison with >= catches both ends.
        const auto fullScale = 1.0f - 1.0f / (1 << 23);
        int atFullScale = 0;

        // The warning's number is checked against the file: the samples that sit at either limit
        // are taken as those that were clipped.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < clipped.audio.getNumSamples(); ++i)
                atFullScale += std::abs (clipped.audio.getSample (channel, i)) >= fullScale ? 1 : 0;

        EXPECT_GT (atFullScale, 0) << context;
        // For the clipped file the summary has to give the peak of what was written, not the
        // higher peak of the mix.
        EXPECT_TRUE (run.out.contains ("peak: " + juce::String (juce::Decibels::gainToDecibels (filePeak (clipped)), 2) + " dBFS\n")) << context << "\n"
                                                                                                                                      << run.out;
        const auto warning = "kestrova-render: warning: " + juce::String (atFullScale) + " samples clipped at full scale; lower the level by ";
        ASSERT_TRUE (run.err.startsWith (warning)) << context << "\n"
                                                   << run.err;
        EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << run.err;
        // The number after the warning's fixed beginning is the advised drop in dB; getFloatValue
        // stops at the unit behind it.
        const auto dropDb = run.err.fromFirstOccurrenceOf (warning, false, false).getFloatValue();
        // The drop is given in hundredths and may not be rounded down, or lowering the level by it
        // would still clip. A peak of 1.234 dB therefore allows 1.24 but not 1.23.
        EXPECT_GE (dropDb, floatPeakDb) << context;
        EXPECT_LT (dropDb, floatPeakDb + 0.011f) << context;
    }
}

//==============================================================================
TEST (RenderMix, NoiseBedHasTheAskedLevel)
{
    RenderFolder folder;

    for (const auto* colour : { "white", "pink", "brown" })
    {
        // The tone at -60 dB has an RMS level of -63 dB, which adds about 0.002 dB to noise at -30
        // dB. Twenty seconds steady the measurement, above all for brown noise, whose energy lies
        // in slow movements.
        const auto decoded = renderAndDecode (folder, { "--set", "levelDb=-60", "--seconds", "20", "--noise", colour, "--noise-db", "-30", "--format", "wav32f" }, juce::String (colour) + ".wav");

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (rmsDb (decoded.audio.getReadPointer (channel), decoded.audio.getNumSamples()), -30.0, 0.5) << colour << " channel " << channel;

        // The two channels are independent noises.
        double product = 0.0;

        for (int i = 0; i < decoded.audio.getNumSamples(); ++i)
            product += (double) decoded.audio.getSample (0, i) * (double) decoded.audio.getSample (1, i);

        // -30 dB RMS is a mean square of 10^-3, so 960000 samples per channel have an energy of
        // 960. Divided by that, the summed product is close to 1 for equal channels and close to 0
        // for independent ones.
        const auto power = std::pow (10.0, -3.0) * decoded.audio.getNumSamples();
        EXPECT_LT (std::abs (product) / power, 0.1) << colour;
    }
}

/** How alike neighbouring samples are: near 1 for brown noise, far less for pink. */
double neighbourCorrelation (const float* samples, int numSamples)
{
    // The sums start at the second sample, the first that has a neighbour before it.
    double product = 0.0, power = 0.0;

    for (int i = 1; i < numSamples; ++i)
    {
        product += (double) samples[i] * (double) samples[i - 1];
        power += (double) samples[i] * (double) samples[i];
    }

    // The samples must not all be zero, as the quotient would then be 0 / 0 and no comparison with
    // it would hold.
    return product / power;
}

TEST (RenderMix, ASessionsNoiseChangesAtItsPointAndTheCommandLineHoldsOverIt)
{
    RenderFolder folder;
    // The noise jumps in colour and level at 4 s, which splits the 8 s into two halves that are
    // steady in themselves.
    folder.writeText ("noise.kses", "0 level -60 noise pink -30 dB\n4 jump noise brown -45 dB\n8 end\n");

    struct Case
    {
        juce::StringArray options;
        double beforeDb, afterDb; // the RMS level over each half
        bool colourChanges;
    };

    // The tone at -60 dB (-63 dB RMS) adds less than 0.1 dB to these levels.
    for (const auto& c : std::vector<Case> { { {}, -30.0, -45.0, true },
                                             { { "--noise-db", "-20" }, -20.0, -20.0, true },
                                             { { "--noise", "pink" }, -30.0, -45.0, false } })
    {
        // The three cases hold nothing, the level and the colour. What is held stays the same in
        // both halves, while the other property still follows the session.
        auto options = c.options;
        options.addArray ({ "--session", "noise.kses", "--format", "wav32f" });
        const auto decoded = renderAndDecode (folder, options, "noise.wav");
        const auto rate = 48000;
        // Both windows below are read by fixed offsets, the later one up to 7.5 s.
        ASSERT_EQ (decoded.audio.getNumSamples(), 8 * rate);

        for (int channel = 0; channel < 2; ++channel)
        {
            // Three seconds of each half, away from the change.
            const auto* before = decoded.audio.getReadPointer (channel, rate / 2);
            // The windows run from 0.5 to 3.5 s and from 4.5 to 7.5 s, half a second clear of the
            // ends and of the jump.
            const auto* after = decoded.audio.getReadPointer (channel, 4 * rate + rate / 2);
            const auto label = c.options.joinIntoString (" ") + " channel " + juce::String (channel);
            EXPECT_NEAR (rmsDb (before, 3 * rate), c.beforeDb, 0.5) << label;
            EXPECT_NEAR (rmsDb (after, 3 * rate), c.afterDb, 0.5) << label;
            EXPECT_LT (neighbourCorrelation (before, 3 * rate), 0.99) << label << ": pink before the change";
            // Correlation above 0.99 marks brown noise. With --noise pink the second half has to
            // stay below it, so the result is compared with what the case expects.
            EXPECT_EQ (neighbourCorrelation (after, 3 * rate) > 0.99, c.colourChanges) << label << ": brown after the change";
        }
    }

    // --noise off takes the session's noise away: the tone alone is left, at -63 dB RMS.
    const auto silent = renderAndDecode (folder, { "--session", "noise.kses", "--noise", "off", "--format", "wav32f" }, "off.wav");
    // The session's level of -60 dB is a sine's peak, and 3.01 dB below it is the RMS level.
    EXPECT_NEAR (rmsDb (silent.audio.getReadPointer (0), silent.audio.getNumSamples()), -63.0, 0.3);
}

TEST (RenderMix, BackgroundIsFoundAtTheAskedGainAfterResamplingAndLooping)
{
    struct Case
    {
        juce::String name;
        double sampleRate;
        int channels;
    };

    RenderFolder folder;

    // None of the three rates is the output's 48000 Hz, so each file has to be resampled. The mono
    // file is to be heard in both channels.
    for (const auto& c : std::vector<Case> { { "music.wav", 44100.0, 2 }, { "music.flac", 96000.0, 1 }, { "music.ogg", 32000.0, 2 } })
    {
        writeBackground (folder.file (c.name), c.sampleRate, c.channels);
        // The background lasts one second and the render three, so it is heard three times and the
        // loop is passed twice.
        const auto decoded = renderAndDecode (folder, { "--set", "levelDb=-60", "--seconds", "3", "--background", c.name, "--background-db", "-12", "--format", "wav32f" }, "mix.wav");

        // Each second (the file is one second long, looped): the gain of the source in the output,
        // by correlation, at the best lag within a few samples.
        for (int channel = 0; channel < 2; ++channel)
        {
            for (int second = 0; second < 3; ++second)
            {
                // The gain starts at 0, so a lag is taken only when it correlates positively. If
                // none did, the gain would stay 0 and fail the level check below.
                double bestGain = 0.0;
                int bestLag = 0;

                for (int lag = -4; lag <= 4; ++lag)
                {
                    double product = 0.0, energy = 0.0;

                    // 200 samples are left out at each end of the second, which keeps the
                    // measurement away from the loop's seam. It also keeps i - lag positive: the
                    // smallest value is 200 - 4 = 196.
                    for (int i = second * 48000 + 200; i < (second + 1) * 48000 - 200; ++i)
                    {
                        // A mono file has the phase of channel 0, which is then expected on both
                        // sides.
                        const auto expected = backgroundSignal (c.channels == 1 ? 0 : channel, (i - lag) / 48000.0);
                        product += (double) decoded.audio.getSample (channel, i) * expected;
                        energy += expected * expected;
                    }

                    // Product over energy is the factor that fits the source to the output best in
                    // the least-squares sense. A gain of -12 dB shows as about 0.251, and a wrong
                    // lag lowers it.
                    if (product / energy > bestGain)
                    {
                        bestGain = product / energy;
                        bestLag = lag;
                    }
                }

                // The right tone is 220 Hz, like one of the source's sines, but at -60 dB it moves
                // the gain by less than 0.1 dB, well within the tolerance.
                EXPECT_NEAR (juce::Decibels::gainToDecibels (bestGain), -12.0, 0.5) << c.name << " channel " << channel << " second " << second;
                // The search goes one step further than is allowed, so a best match at its edge,
                // where the true shift may be larger still, fails.
                EXPECT_LE (std::abs (bestLag), 3) << c.name;
            }
        }
    }
}

//==============================================================================
TEST (RenderPlot, ShowsTheBandsTheBeatAndTheLevel)
{
    RenderFolder folder;
    // The level is repeated at 60 s to pin it there. Without that it would glide to -6 dB from the
    // start and not from the minute on.
    folder.writeText ("plot.kses", "0 beat 35 level -30\n60 beat 2 level -30\n90 level -6\n120 end\n");
    const auto run = folder.run ({ "--session", "plot.kses", "--plot", "plot.png", "--fade-in", "10", "--fade-out", "10", "--quiet", "plot.ogg" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto image = juce::ImageFileFormat::loadFrom (folder.file ("plot.png"));
    // Pixels of an image that did not load would say nothing, so the test stops here.
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), render::plot::width);
    EXPECT_EQ (image.getHeight(), render::plot::height);

    // The positions come from the same layout functions for a session of 120 s, so the test
    // follows a change in the plot's margins or size by itself. Alpha is set to 255 in the pixels
    // read, which leaves just their colour to compare.
    const auto layout = render::plot::layoutFor (120.0);
    const auto pixel = [&] (float x, float y)
    { return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y)).withAlpha ((juce::uint8) 255); };

    // Band shading where the curve is not: delta to gamma, at 100 s (beat 2 Hz, level -6 dB).
    const auto x = layout.xForTime (100.0);
    // Each pair is a beat frequency well inside a band and that band's index. Delta is sampled at
    // 0.5 Hz to stay clear of the curve at 2 Hz.
    const std::vector<std::pair<double, std::size_t>> bandSamples { { 0.5, 0 }, { 6.0, 1 }, { 10.5, 2 }, { 20.0, 3 }, { 35.0, 4 } };

    // The pixels lie in the column at 100 s, before the fade-out that begins at 110 s.
    for (const auto& [hz, band] : bandSamples)
        EXPECT_EQ (pixel (x, layout.yForBeat (hz)), render::plot::bandColour (band)) << hz << " Hz";

    // The beat curve where the session puts it: 35 Hz at the start, 18.5 Hz at 30 s, 2 Hz after a minute.
    for (const auto& [seconds, beat] : std::vector<std::pair<double, double>> { { 5.0, 35.0 - 33.0 * 5.0 / 60.0 }, { 30.0, 18.5 }, { 75.0, 2.0 } })
        EXPECT_EQ (pixel (layout.xForTime (seconds), layout.yForBeat (beat)), render::plot::beatCurveColour) << seconds << " s";

    // The level curve: -30 dB until a minute, gliding to -6 dB at 90 s; not there at -6 dB at 30 s.
    EXPECT_EQ (pixel (layout.xForTime (30.0), layout.yForLevel (-30.0)), render::plot::levelCurveColour);
    // From 90 s on the level is held, so the curve is still at -6 dB here.
    EXPECT_EQ (pixel (layout.xForTime (100.0), layout.yForLevel (-6.0)), render::plot::levelCurveColour);
    // The counter-check: the curve's colour must be absent where the level is not, which a plot
    // painted in that colour throughout would fail.
    EXPECT_NE (pixel (layout.xForTime (30.0), layout.yForLevel (-6.0)), render::plot::levelCurveColour);
}

//==============================================================================
TEST (RenderErrors, OneLineNamingTheProblemAnExitCodeAndNoFile)
{
    RenderFolder folder;
    folder.writeText ("bad.kses", "0 beat 20\n0:30 beat 10 louder\n");
    folder.writeText ("backwards.kses", "0 beat 20\n1:00 beat 10\n0:30 beat 6\n");
    folder.writeText ("empty.vst3", "not a module");
    folder.writeText ("noise.wav", "not audio");
    folder.writeText ("huge.kses", "0 beat 20\n99999999999999999999 beat 10\n");
    folder.writeText ("infinite.kses", "0 beat 20\n" + juce::String::repeatedString ("9", 400) + " beat 10\n");
    folder.writeText ("long.kses", "0 beat 20\n1000:00:00 end\n");
    folder.writeText ("empty.kses", "");
    folder.writeText ("comments.kses", "# a session to come\n\n");
    folder.writeText ("hex.kses", "0 beat 20\n0x14 beat 10\n");
    folder.writeText ("bad-noise.kses", "0 beat 20\n0:30 noise pink -95 dB\n");
    // A directory with a session's name exists but cannot be read as a file.
    folder.file ("folder.kses").createDirectory();
    writeBackground (folder.file ("music.wav"), 44100.0, 2);
    // The link lets one case name the background file by another path, so comparing the names
    // would not be enough to protect it.
    ASSERT_TRUE (folder.file ("music.wav").createSymbolicLink (folder.file ("link.wav"), false));
    const auto module = folder.file ("copy").getChildFile (builtModule().getFileName());
    // The module is copied because one case gives the module's own library as the output. Should
    // the refusal ever fail, the copy is overwritten and not the module the other tests load.
    ASSERT_TRUE (builtModule().copyDirectoryTo (module));
    const auto library = module.findChildFiles (juce::File::findFiles, true, "*.so");
    // The table uses library[0] as the copy's shared library, so there has to be exactly one.
    ASSERT_EQ (library.size(), 1);

    struct Case
    {
        juce::StringArray args;
        juce::String output, message;
        int exitCode;
    };

    // In these rows exit code 2 goes with what the user wrote, on the command line or in a
    // session, and 1 with files that cannot be read, loaded or written. A message may stand
    // anywhere in the error line, so paths in front of it need not be spelled out.
    const std::vector<Case> cases {
        { { "--loud" }, "out.wav", "unknown option --loud", 2 },
        { { "--set", "volume=3" }, "out.wav", "unknown parameter \"volume\"", 2 },
        { { "--set", "levelDb=5" }, "out.wav", "levelDb=5 is out of range: levelDb takes -60 to 0 dB", 2 },
        { { "--seconds" }, "", "--seconds needs a value", 2 },
        { { "--session", "bad.kses" }, "out.wav", "bad.kses:2: unknown word \"louder\"", 2 },
        { { "--session", "backwards.kses" }, "out.wav", "backwards.kses:3: time 0:30 is earlier than the line before (1:00)", 2 },
        { { "--session", "missing.kses" }, "out.wav", "no session is named 'missing.kses' (looked in ", 2 },
        { { "--session", "./missing.kses" }, "out.wav", "/missing.kses: cannot read the file", 1 },
        { { "--plugin", "/nonexistent/Kestrova.vst3" }, "out.wav", "no plug-in module at /nonexistent/Kestrova.vst3", 1 },
        { { "--plugin", "empty.vst3" }, "out.wav", "cannot load the plug-in module", 1 },
        { { "--background", "missing.flac" }, "out.wav", "cannot read the background file", 1 },
        { { "--background", "noise.wav" }, "out.wav", "cannot read the background file", 1 },
        { {}, "/nonexistent-folder/out.wav", "cannot write /nonexistent-folder/out.wav", 1 },
        { {}, "out.m4a", "output out.m4a: unsupported format", 2 },
        { { "--noise-db", "-30" }, "out.wav", "--noise-db sets the level of a noise bed", 2 },
        { { "--seconds", "4", "--fade-in", "3", "--fade-out", "2" }, "out.wav", "are longer than the render (4 s)", 2 },
        { {}, "", "no output file given", 2 },
        { { "a.wav" }, "b.wav", "more than one output file given: b.wav", 2 },
        { { "--session", "huge.kses" }, "out.wav", "huge.kses:2: time 99999999999999999999 is past 24:00:00", 2 },
        { { "--session", "infinite.kses" }, "out.wav", "infinite.kses:2: a line starts with a time", 2 },
        { { "--session", "long.kses" }, "out.wav", "long.kses:2: time 1000:00:00 is past 24:00:00", 2 },
        { { "--session", "empty.kses" }, "out.wav", "empty.kses: the session has no point in time", 2 },
        { { "--session", "comments.kses" }, "out.wav", "comments.kses: the session has no point in time", 2 },
        { { "--session", "hex.kses" }, "out.wav", "hex.kses:2: a line starts with a time (90, 1:30 or 1:05:00), not \"0x14\"", 2 },
        { { "--session", "folder.kses" }, "out.wav", "folder.kses: cannot read the file", 1 },
        { { "--session", "/proc/self/mem" }, "out.wav", "/proc/self/mem: cannot read the file", 1 },
        { { "--seconds", "0.00001" }, "out.wav", "--seconds 0.00001: must be from 0.001 to 86400 (24:00:00)", 2 },
        { { "--session", "bad-noise.kses" }, "out.wav", "bad-noise.kses:2: noise -95 is out of range: noise takes -90 to -18 dB", 2 },
        { { "--background", "music.wav" }, "music.wav", "output music.wav is the background file", 2 },
        { { "--background", "music.wav" }, "link.wav", "output link.wav is the background file", 2 },
        { { "--plugin", "music.wav" }, "music.wav", "output music.wav is the plug-in module", 2 },
        { { "--plugin", module.getFullPathName(), "--format", "wav24" }, library[0].getFullPathName(), "output Kestrova.so is the plug-in module's library", 2 },
    };

    // Taken after the fixtures are made and before locked.kses is, which is why that name is
    // removed from the later listings. The captured output of a run lies beside the folder and
    // does not show in it.
    const auto filesBefore = folder.fileNames();
    // The table is const, so the case that depends on the user is added to a copy.
    auto allCases = cases;

    // Root reads any file whatever its permissions (CI runs as root).
    if (::geteuid() != 0)
    {
        folder.writeText ("locked.kses", "0 beat 20\n1 end\n");
        folder.file ("locked.kses").setReadOnly (true);
        ::chmod (folder.file ("locked.kses").getFullPathName().toRawUTF8(), 0);
        allCases.push_back ({ { "--session", "locked.kses" }, "out.wav", "locked.kses: cannot read the file", 1 });
    }

    for (const auto& c : allCases)
    {
        auto args = c.args;
        // One second keeps a render short in case an error is not noticed. Cases with a --seconds
        // of their own get their arguments back unchanged below.
        args.add ("--seconds");
        args.add ("1");

        if (c.args.contains ("--seconds"))
            args = c.args;

        // An empty output adds no argument at all. The bare --seconds thus stays last on the line,
        // with no value after it.
        if (c.output.isNotEmpty())
            args.add (c.output);

        const auto run = folder.run (args);
        const auto context = args.joinIntoString (" ");
        EXPECT_EQ (run.exitCode, c.exitCode) << context;
        EXPECT_TRUE (run.err.startsWith ("kestrova-render: ")) << context << "\n"
                                                               << run.err;
        EXPECT_TRUE (run.err.contains (c.message)) << context << "\n"
                                                   << run.err;
        // After the final line end is trimmed, no other may be left: the message is a single line.
        EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << context << "\n"
                                                             << run.err;
        // Errors go to standard error, so a script reading standard output gets nothing from a
        // failed run.
        EXPECT_TRUE (run.out.isEmpty()) << context;
        auto names = folder.fileNames();
        names.removeString ("locked.kses");
        // Equal listings mean that neither the output nor a temporary file was left, hidden ones
        // included, and that no fixture was removed.
        EXPECT_EQ (names, filesBefore) << context;
    }
}

TEST (RenderErrors, AFailedWriteExitsWithOneAndLeavesOnlyWhatIsComplete)
{
    // Under a file-size limit (32 KiB) the writes past it fail: with all of the audio in the
    // output's buffer (one second of WAV, ten of MP3 or Opus), the very last write fails,
    // whether SIGXFSZ is ignored or not; in an MP3 file that is the LAME tag's over its first frame.
    struct Case
    {
        // The setup runs in the shell that starts the renderer, so the limit and the ignored
        // signal are passed on to it and end with that one run.
        juce::String shellSetup;
        juce::StringArray args;
        juce::String stdoutRedirect, message;
        juce::StringArray filesLeft;
    };

    RenderFolder folder;
    const auto tooLarge = [&] (const juce::String& name)
    { return "cannot write " + folder.file (name).getFullPathName() + ": the file is larger than the size limit (ulimit -f)"; };
    // Just the beginning is compared; the system's reason follows it.
    const auto stdoutLost = "cannot write to standard output: ";

    // The lengths are chosen to pass 32768 bytes: a second of 24-bit stereo WAV has 288000, and
    // ten seconds of MP3 at 32 kbps have 40000. The plot asked for in the second row must not be
    // left behind either.
    const std::vector<Case> cases {
        { "ulimit -f 64; trap '' XFSZ; ", { "out.wav" }, "", tooLarge ("out.wav"), {} },
        { "ulimit -f 64; ", { "--plot", "plot.png", "out.wav" }, "", tooLarge ("out.wav"), {} },
        { "ulimit -f 64; ", { "--seconds", "10", "out.mp3" }, "", tooLarge ("out.mp3"), {} },
        { "ulimit -f 64; trap '' XFSZ; ", { "--seconds", "10", "--bitrate", "32", "out.mp3" }, "", tooLarge ("out.mp3"), {} },
        { "ulimit -f 64; ", { "--seconds", "10", "out.opus" }, "", tooLarge ("out.opus"), {} },
        { "", { "out.wav" }, ">/dev/full", stdoutLost, { "out.wav" } }, // the file is complete: it stays
        { "", { "--help" }, ">&-", stdoutLost, {} },
    };

    for (const auto& c : cases)
    {
        juce::StringArray args { "--quiet" };
        args.addArray (c.args);

        // The --help row gets a length as well, which has to make no difference to it.
        if (! c.args.contains ("--seconds"))
            args.addArray ({ "--seconds", "1" });

        const auto run = folder.run (args, c.shellSetup, c.stdoutRedirect);
        const auto context = c.shellSetup + args.joinIntoString (" ") + " " + c.stdoutRedirect;
        EXPECT_EQ (run.exitCode, 1) << context << "\n"
                                    << run.err;
        EXPECT_TRUE (run.err.startsWith ("kestrova-render: " + c.message)) << context << "\n"
                                                                           << run.err;
        EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << context << "\n"
                                                             << run.err;
        // Where standard output is redirected, the fixture's file for it is never made and reads
        // as empty.
        EXPECT_TRUE (run.out.isEmpty()) << context << "\n"
                                        << run.out;
        // The names are joined into one text, so a failure shows which files were found.
        EXPECT_EQ (folder.fileNames().joinIntoString (", "), c.filesLeft.joinIntoString (", ")) << context;

        // The folder serves all the rows, so what one row rightly leaves is deleted before the
        // next is compared.
        for (const auto& name : c.filesLeft)
            folder.file (name).deleteFile();
    }

    // The same render without the limit succeeds: the limit is what failed it.
    EXPECT_EQ (folder.run ({ "--seconds", "1", "--quiet", "out.wav" }).exitCode, 0);
}

TEST (RenderErrors, HelpListsEveryOptionWithAnExample)
{
    RenderFolder folder;
    const auto run = folder.run ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.err.isEmpty());

    // The blanks after --noise and --background keep --noise-db and --background-db from standing
    // in for them.
    for (const auto* option : { "--session", "--set", "--seconds", "--fade-in", "--fade-out", "--noise ", "--noise-db", "--background ", "--background-db", "--format", "--quality", "--bitrate", "--sample-rate", "--block-size", "--plot", "--plugin", "--quiet", "--help", "Examples:", "kestrova-render --session" })
        EXPECT_TRUE (run.out.contains (option)) << option;
}

TEST (RenderErrors, InterruptedRenderLeavesNoFile)
{
    // A signal that was ignored when the render started (as nohup ignores SIGHUP, and a shell
    // SIGINT for a job in the background) stays ignored: the render goes on until SIGTERM.
    struct Case
    {
        std::string ignoredAtStart;
        std::vector<int> signalsSent;
        int endingSignal;
        juce::String output;
    };

    const std::vector<Case> cases {
        { "", { SIGINT }, SIGINT, "long.flac" },
        { "HUP", { SIGHUP, SIGTERM }, SIGTERM, "long.flac" },
        { "INT", { SIGINT, SIGTERM }, SIGTERM, "long.flac" },
        { "", { SIGTERM }, SIGTERM, "long.mp3" },
        { "", { SIGINT }, SIGINT, "long.opus" },
    };

    RenderFolder folder;
    const auto module = builtModule().getFullPathName().toStdString();

    for (const auto& c : cases)
    {
        const auto output = folder.file (c.output).getFullPathName().toStdString();
        // exec replaces the shell with the renderer under the same process number, so the signals
        // sent later reach the renderer itself. Ignored signals stay ignored across exec. The
        // first argument after the script becomes $0, the renderer's path, and the others follow
        // as "$@".
        const auto script = "trap '' " + c.ignoredAtStart + "; exec \"$0\" \"$@\"";
        // Ten hours of audio keep the render going until the signals arrive. The output path is
        // absolute because this process is not started in the folder.
        std::vector<std::string> args { "/bin/sh", "-c", script, KESTROVA_RENDER_PATH, "--plugin", module, "--seconds", "36000", "--quiet", output };
        std::vector<char*> argv;

        // The pointers lead into the strings of args, so that vector must not change until the
        // process has been started. posix_spawn needs the null pointer at the end of the list.
        for (auto& arg : args)
            argv.push_back (arg.data());

        argv.push_back (nullptr);
        pid_t pid = 0;
        ASSERT_EQ (::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

        // Wait for the temporary file to appear, then send the signals.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        // Signals sent before the renderer has installed its handling would test something else,
        // so its first file is awaited. The deadline of 60 s keeps a renderer that never starts
        // from hanging the test.
        while (folder.fileNames().isEmpty() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (20);

        // One file means that the render is under way and that nothing stands under the final
        // name, as the next check shows.
        ASSERT_EQ (folder.fileNames().size(), 1) << script;
        EXPECT_TRUE (folder.fileNames()[0].startsWith (".long")) << folder.fileNames()[0];

        for (const auto signalNumber : c.signalsSent)
        {
            ::kill (pid, signalNumber);
            // The pause also gives a signal that ought to be ignored time to end the render
            // wrongly before the next one is sent.
            juce::Thread::sleep (200); // one at a time, in order
        }

        int status = 0;
        // This waits for the end without a limit and collects the exit status, so no zombie
        // process is left.
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        // The renderer has to exit by itself after cleaning up; a process killed by the signal
        // would not count as exited.
        EXPECT_TRUE (WIFEXITED (status)) << script;
        // 130 for SIGINT and 143 for SIGTERM. The code also proves the ignored signals: if SIGHUP
        // had ended the second case it would be 129 and not 143.
        EXPECT_EQ (WEXITSTATUS (status), 128 + c.endingSignal) << script;
        EXPECT_TRUE (folder.fileNames().isEmpty()) << folder.fileNames().joinIntoString (", ");
    }
}
