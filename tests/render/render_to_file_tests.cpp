// renderToFile, the renderer's library way to its files (the app exports through it): the same
// bytes as kestrova-render with the same settings in every format (Ogg but for its random stream
// serial number), its progress, and a cancel that leaves nothing behind.

#include "render_command.h"
#include "render_fixture.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
constexpr const char* sessionText = "0:00 beat 10 tone 200 level -20\n0:01 beat 6\n0:02 jump beat 12\n0:03 end\n";

render::RenderOptions optionsFor (const RenderFolder& folder, const juce::StringArray& args)
{
    const auto commandLine = render::parseCommandLine (args, folder.folder, builtModule());
    EXPECT_EQ (commandLine.outcome, render::CommandLine::Outcome::run) << commandLine.error;
    return commandLine.options;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

/** An Ogg file with each page's stream serial number and checksum zeroed: JUCE's Vorbis writer
    picks a random serial number for every file, even two of kestrova-render's own, and the
    checksum covers it. Everything else (the audio packets, the tags, the page layout) is left.
*/
juce::MemoryBlock withoutOggSerials (juce::MemoryBlock bytes)
{
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();
    constexpr std::size_t serialAt = 14, checksumAt = 22, segmentsAt = 26, headerSize = 27;

    for (std::size_t page = 0; page + headerSize <= size;)
    {
        EXPECT_EQ (std::memcmp (data + page, "OggS", 4), 0) << "no Ogg page at byte " << page;

        if (std::memcmp (data + page, "OggS", 4) != 0)
            break;

        std::memset (data + page + serialAt, 0, 4);
        std::memset (data + page + checksumAt, 0, 4);
        const std::size_t segments = data[page + segmentsAt];
        std::size_t bodySize = 0;

        for (std::size_t i = 0; i < segments && page + headerSize + i < size; ++i)
            bodySize += data[page + headerSize + i];

        page += headerSize + segments + bodySize;
    }

    return bytes;
}
} // namespace

TEST (RenderToFile, WritesTheSameBytesAsTheCommandInEveryFormat)
{
    RenderFolder commandFolder, libraryFolder;

    for (const auto* folder : { &commandFolder, &libraryFolder })
        folder->writeText ("s.kses", sessionText);

    for (const auto& format : render::formatNames())
    {
        SCOPED_TRACE (format);
        const auto output = "out-" + format + render::extensionOf (*render::formatNamed (format));
        const juce::StringArray args { "--session", "s.kses", "--noise", "pink", "--noise-db", "-30", "--fade-in", "0.5", "--fade-out", "1", "--format", format, "--quiet", output };

        const auto run = commandFolder.run (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        auto withModule = args;
        withModule.addArray ({ "--plugin", builtModule().getFullPathName() });
        juce::String error;
        const auto summary = render::renderToFile (optionsFor (libraryFolder, withModule), {}, error);
        ASSERT_TRUE (summary.has_value()) << error;

        auto expected = bytesOf (commandFolder.file (output)), actual = bytesOf (libraryFolder.file (output));
        EXPECT_GT (expected.getSize(), 1000u);

        if (format == "ogg")
        {
            expected = withoutOggSerials (expected);
            actual = withoutOggSerials (actual);
        }

        EXPECT_TRUE (expected == actual);
    }
}

TEST (RenderToFile, ReportsProgressUpToTheTotalAndACancelLeavesNoFile)
{
    RenderFolder folder;
    folder.writeText ("s.kses", sessionText);
    const auto options = optionsFor (folder, { "--session", "s.kses", "--plot", "out.png", "--plugin", builtModule().getFullPathName(), "out.flac" });
    const auto total = (juce::int64) (3 * options.sampleRate);

    struct Case
    {
        const char* name;
        juce::int64 cancelAfter; // samples; -1 never
    };

    for (const auto& [name, cancelAfter] : { Case { "before the first block", 0 }, Case { "half way", total / 2 }, Case { "never", -1 } })
    {
        SCOPED_TRACE (name);
        std::atomic<bool> cancel { cancelAfter == 0 };
        juce::int64 lastDone = 0, reportedTotal = 0;
        bool inOrder = true;

        render::RenderControl control;
        control.cancel = &cancel;
        control.progress = [&] (juce::int64 done, juce::int64 of)
        {
            inOrder = inOrder && done > lastDone;
            lastDone = done;
            reportedTotal = of;

            if (cancelAfter > 0 && done >= cancelAfter)
                cancel = true;
        };

        juce::String error;
        const auto summary = render::renderToFile (options, control, error);
        EXPECT_TRUE (inOrder);

        if (cancelAfter < 0)
        {
            ASSERT_TRUE (summary.has_value()) << error;
            EXPECT_EQ (lastDone, total);
            EXPECT_EQ (reportedTotal, total);
            EXPECT_EQ (folder.fileNames(), juce::StringArray ({ "out.flac", "out.png", "s.kses" }));
        }
        else
        {
            EXPECT_FALSE (summary.has_value());
            EXPECT_TRUE (error.contains ("cancelled")) << error;
            EXPECT_LT (lastDone, total);
            EXPECT_EQ (folder.fileNames(), juce::StringArray ({ "s.kses" }));
        }
    }
}

// The app exports on a thread of its own, while the message thread runs on; kestrova-render
// renders on its message thread. The file must not depend on which thread renders it. The
// session starts far from the plug-in's default level and no fade hides its start, so a render
// that glides in from the default level differs.
TEST (RenderToFile, WritesTheSameBytesFromAThreadOfItsOwn)
{
    RenderFolder folder;
    folder.writeText ("s.kses", "0 beat 10 tone 200 level -6\n0:01 level -40\n0:02 end\n");
    const auto optionsTo = [&] (const char* output)
    { return optionsFor (folder, { "--session", "s.kses", "--format", "wav24", "--plugin", builtModule().getFullPathName(), output }); };

    juce::String error;
    ASSERT_TRUE (render::renderToFile (optionsTo ("message-thread.wav"), {}, error).has_value()) << error;

    std::optional<render::RenderSummary> summary;
    std::atomic<bool> done { false };
    std::thread renderer ([&]
                          {
                              summary = render::renderToFile (optionsTo ("own-thread.wav"), {}, error);
                              done = true; });

    while (! done) // the message thread runs on meanwhile, as in the app
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    renderer.join();
    ASSERT_TRUE (summary.has_value()) << error;
    EXPECT_TRUE (bytesOf (folder.file ("message-thread.wav")) == bytesOf (folder.file ("own-thread.wav")));
}
