// The renderer's MP3 and Opus files beside LAME's and opus-tools' own encoders, in one run on the
// same machine: kestrova-render renders a session (beat, tone and level gliding over a pink noise
// bed) straight into an MP3 file (VBR quality 2) and an Opus file (128 kbps); lame -V 2 and
// opusenc --bitrate 128 encode a 24-bit WAV file of the same render, made once before. Render
// and encoder take turns, round after round, so both see the same load. Prints the wall and CPU
// time of each and the ratio of the render's wall time to the encoder's: the render hides behind
// its encoding when the ratio is at most 1.1.
//
//   kestrova_encode_bench [--minutes N] [--rounds R] [--plugin Kestrova.vst3]

#include "glide_session.h"
#include "process_timing.h"

#include <juce_events/juce_events.h>

using namespace bench;

namespace
{
struct Contest
{
    juce::String name;
    juce::String output;
    std::vector<std::string> encoderCommand; // WAV and output appended
    std::vector<double> renderWall {}, renderCpu {}, encoderWall {}, encoderCpu {};
};

bool runRound (Contest& contest, const juce::StringArray& renderArgs, const juce::File& wav, const juce::File& folder, bool renderFirst)
{
    auto args = renderArgs;
    args.add (folder.getChildFile ("render-" + contest.output).getFullPathName());
    auto command = contest.encoderCommand;
    command.push_back (wav.getFullPathName().toStdString());
    command.push_back (folder.getChildFile ("encoder-" + contest.output).getFullPathName().toStdString());

    std::optional<Timing> render, encoder;

    if (renderFirst)
        render = timeRender (args), encoder = timeCommand (command);
    else
        encoder = timeCommand (command), render = timeRender (args);

    if (! render || ! encoder)
    {
        std::cerr << (render ? command[0] + " failed (is it installed?)\n" : std::string ("the render failed\n"));
        return false;
    }

    contest.renderWall.push_back (render->wall);
    contest.renderCpu.push_back (render->cpu);
    contest.encoderWall.push_back (encoder->wall);
    contest.encoderCpu.push_back (encoder->cpu);
    std::cout << contest.name << ": kestrova-render " << format (render->wall) << " wall, " << format (render->cpu) << " CPU; " << command[0] << " "
              << format (encoder->wall) << " wall, " << format (encoder->cpu) << " CPU; ratio " << juce::String (render->wall / encoder->wall, 3) << "\n";
    return true;
}

void printMedians (const Contest& contest)
{
    const auto ratio = median (contest.renderWall) / median (contest.encoderWall);
    std::cout << contest.name << " median: kestrova-render " << format (median (contest.renderWall)) << " wall (" << range (contest.renderWall) << "), "
              << format (median (contest.renderCpu)) << " CPU; " << contest.encoderCommand[0] << " " << format (median (contest.encoderWall)) << " wall ("
              << range (contest.encoderWall) << "), " << format (median (contest.encoderCpu)) << " CPU; render and encoding take "
              << juce::String (ratio, 3) << " times the encoder's time (goal at most 1.1): " << (ratio <= 1.1 ? "met" : "NOT met") << "\n";
}
} // namespace

int main (int argc, char* argv[])
{
    const GlideSession glide (argc, argv, "kestrova-encode-bench", 60.0, 1);
    const auto minutes = glide.minutes;
    const auto rounds = glide.rounds;
    const auto& folder = glide.folder;
    const auto& renderArgs = glide.renderArgs;
    const auto wav = folder.getChildFile ("session.wav");

    juce::ScopedJuceInitialiser_GUI juce;
    std::cout << "kestrova-render into MP3 and Opus against lame and opusenc on a WAV file of the same render, " << minutes << " min of 48 kHz stereo, "
              << rounds << " rounds, " << juce::SystemStats::getNumCpus() << " CPUs\n";

    auto wavArgs = renderArgs;
    wavArgs.addArray ({ "--format", "wav24", wav.getFullPathName() });

    if (! timeRender (wavArgs))
    {
        std::cerr << "the WAV render failed\n";
        return 1;
    }

    std::vector<Contest> contests {
        { "MP3 VBR quality 2", "session.mp3", { "lame", "--quiet", "-V", "2" } },
        { "Opus 128 kbps", "session.opus", { "opusenc", "--quiet", "--bitrate", "128" } },
    };

    for (int round = 0; round < rounds; ++round)
    {
        for (auto& contest : contests)
        {
            // Alternate which goes first, so that neither always meets a warmer page cache.
            if (! runRound (contest, renderArgs, wav, folder, round % 2 == 0))
            {
                return 1;
            }
        }
    }

    for (const auto& contest : contests)
        printMedians (contest);

    return 0;
}
