// The renderer beside sox, in one run on the same machine: kestrova-render renders a session that
// glides beat, tone and level over a pink noise bed, with the loudness summary, into a 24-bit,
// 48 kHz WAV file through the built Kestrova.vst3; sox's synth writes two plain sines of the same
// length into the same format. The two take turns, round after round, so both see the same load.
// Prints the wall and CPU time (user + system, all threads) of each, their medians and ranges, and
// how many times faster the renderer is.
//
//   kestrova_render_bench [--minutes N] [--rounds R] [--plugin Kestrova.vst3]

#include "glide_session.h"
#include "process_timing.h"

#include <juce_events/juce_events.h>

using namespace bench;

int main (int argc, char* argv[])
{
    const GlideSession glide (argc, argv, "kestrova-render-bench", 20.0, 3);
    const auto minutes = glide.minutes;
    const auto rounds = glide.rounds;
    const auto renderOutput = glide.folder.getChildFile ("session.wav").getFullPathName();
    const auto soxOutput = glide.folder.getChildFile ("sines.wav").getFullPathName().toStdString();

    auto renderArgs = glide.renderArgs;
    renderArgs.addArray ({ "--format", "wav24", renderOutput });
    const std::vector<std::string> soxCommand { "sox", "-n", "-r", "48000", "-c", "2", "-b", "24", soxOutput, "synth", std::to_string (glide.seconds()), "sine", "200", "sine", "220" };

    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<double> renderWall, renderCpu, soxWall, soxCpu;

    std::cout << "kestrova-render (glides, pink noise, loudness) against sox synth (two sines), " << minutes << " min of 24-bit 48 kHz stereo WAV, "
              << rounds << " rounds, " << juce::SystemStats::getNumCpus() << " CPUs\n";

    for (int round = 0; round < rounds; ++round)
    {
        // Alternate which goes first, so that neither always meets a warmer page cache.
        std::optional<Timing> renderTiming, soxTiming;

        if (round % 2 == 0)
            renderTiming = timeRender (renderArgs), soxTiming = timeCommand (soxCommand);
        else
            soxTiming = timeCommand (soxCommand), renderTiming = timeRender (renderArgs);

        juce::File (renderOutput).deleteFile();
        juce::File (soxOutput).deleteFile();

        if (! renderTiming || ! soxTiming)
        {
            std::cerr << (renderTiming ? "sox failed (is it installed?)\n" : "the render failed\n");
            return 1;
        }

        renderWall.push_back (renderTiming->wall);
        renderCpu.push_back (renderTiming->cpu);
        soxWall.push_back (soxTiming->wall);
        soxCpu.push_back (soxTiming->cpu);
        std::cout << "round " << round + 1 << ": kestrova-render " << format (renderTiming->wall) << " wall, " << format (renderTiming->cpu) << " CPU; sox "
                  << format (soxTiming->wall) << " wall, " << format (soxTiming->cpu) << " CPU; " << juce::String (soxTiming->wall / renderTiming->wall, 1) << "x\n";
    }

    std::cout << "median: kestrova-render " << format (median (renderWall)) << " wall, " << format (median (renderCpu)) << " CPU; sox " << format (median (soxWall))
              << " wall, " << format (median (soxCpu)) << " CPU; kestrova-render is " << juce::String (median (soxWall) / median (renderWall), 1)
              << "x faster in wall time (goal 5x), " << juce::String (median (soxCpu) / median (renderCpu), 1) << "x in CPU time\n"
              << "range: kestrova-render " << range (renderWall) << " wall, " << range (renderCpu) << " CPU; sox " << range (soxWall) << " wall, "
              << range (soxCpu) << " CPU\n";
    return 0;
}
