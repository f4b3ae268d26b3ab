// Times the processor: processBlock per stereo frame on each sine path this CPU runs (the shipped
// one is the fastest) against std::sin per sample, creating and destroying a processor, and
// opening its editor.

#include "processor_fixture.h"
#include "sine_kernel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/** The sine the generator used before the kernel: std::sin per sample. */
void stdSinFill (const double* phases, const float* gains, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float> (std::sin (phases[i])) * gains[i];
}

// One sine path to time. The name becomes part of the benchmark's name and heads the path's column
// in the summary.
struct Variant
{
    std::string name;
    sine_kernel::FillFunction fill;
};

/** Every path this CPU runs, the shipped one among them, and std::sin as the reference. */
const std::vector<Variant>& variants()
{
    static const auto list = []
    {
        std::vector<Variant> result;

        // Asked at run time, because AVX code stops with an illegal instruction on a CPU without
        // it.
        for (auto path : { sine_kernel::Path::portable, sine_kernel::Path::avx2, sine_kernel::Path::avx512 })
            if (sine_kernel::isSupported (path))
                result.push_back ({ sine_kernel::nameOf (path), sine_kernel::fillFunctionFor (path) });

        // Must stay last: printRow() takes variants().back() as the base of the speed-ups.
        result.push_back ({ "reference", stdSinFill });
        return result;
    }();

    return list;
}

constexpr int blockSizes[] { 64, 512, 4096 };

// 96 kHz, so that a 50 ms level ramp (4800 frames) outlasts the longest block: when ramping, the
// level target changes every block and every frame is on a ramp.
constexpr double sampleRate = 96000.0;

// Times one block per pass on the given sine path. The processor is set up before the loop, so
// only the block itself and, when ramping, one store to the level are measured.
void processBlock (benchmark::State& state, sine_kernel::FillFunction fill, bool ramping)
{
    const auto blockSize = static_cast<int> (state.range (0));
    OrlaneAudioProcessor processor;
    ScriptedPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Looked up once, outside the timed loop. It points to the parameter's atomic value, so
    // storing to it skips the parameter's listeners.
    auto* levelDb = processor.parameters.getRawParameterValue ("levelDb");
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto quiet = false;

    // The active fill is set outside the processor, so it is put back after the loop; otherwise
    // later benchmarks would run on this variant's path.
    const auto previous = sine_kernel::activeFill();
    sine_kernel::setActiveFill (fill);

    for (auto _ : state)
    {
        // Flips on each pass, -30 dB first and then -6 dB, so no block finds the target it had
        // before.
        if (ramping)
            levelDb->store ((quiet = ! quiet) ? -30.0f : -6.0f);

        processor.processBlock (buffer, midi);
        // Together with the next line this makes the compiler treat the samples as read, so it
        // cannot drop the work that writes them.
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    sine_kernel::setActiveFill (previous);
    // The play head is declared after the processor and so is destroyed first; detaching it leaves
    // the processor no dangling pointer.
    processor.setPlayHead (nullptr);
    // An item is one stereo frame, so the table's items per second are frames per second.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void createAndDestroyProcessor (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Goes out of scope at the end of each pass, so the destructor is timed too.
        OrlaneAudioProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}

void openAndCloseEditor (benchmark::State& state)
{
    // Made once outside the loop, which leaves only the editor in the measured time. Each editor
    // is deleted within its pass, before the processor it belongs to.
    OrlaneAudioProcessor processor;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        benchmark::DoNotOptimize (editor.get());
    }
}

//==============================================================================
/** Prints the usual table, then ns per frame of each variant and its speed-up over std::sin, as
    the median and as the best of the repetitions (the least disturbed by other processes).
*/
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const auto& name = run.run_name;

            // Keeps the aggregates of the processBlock runs only. The argument is the block size
            // and the time is in nanoseconds, the unit set at registration: 640 ns for a block of
            // 64 gives 10 ns per frame.
            if (run.run_type == Run::RT_Aggregate && name.function_name.rfind ("processBlock/", 0) == 0)
                nsPerFrame[run.aggregate_name][name.function_name + "/" + name.args] = run.GetAdjustedCPUTime() / std::stod (name.args);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();

        // Happens when a filter on the command line leaves out the processBlock runs.
        if (nsPerFrame.empty())
            return;

        auto& out = GetOutputStream();
        out << "\nprocessBlock: ns per stereo frame of CPU time, and how many times faster than std::sin\n"
            << "The generator ships with the fastest path this CPU runs: " << sine_kernel::nameOf (sine_kernel::fastestPath()) << "\n";

        for (const auto* statistic : { "median", "min" })
            printTable (out, statistic);
    }

private:
    void printTable (std::ostream& out, const std::string& statistic)
    {
        // The left alignment stays on the stream and so holds for printRow() too, while each width
        // covers just the next item. The widths 8, 9 and 18 must match those in printRow().
        out << "\n"
            << std::left << std::setw (8) << statistic << std::setw (9) << "level";

        for (const auto& variant : variants())
            out << std::setw (18) << variant.name;

        out << "\n";

        for (const auto* level : { "steady", "ramping" })
            for (auto blockSize : blockSizes)
                printRow (out, statistic, level, blockSize);
    }

    void printRow (std::ostream& out, const std::string& statistic, const std::string& level, int blockSize)
    {
        const auto& values = nsPerFrame[statistic];
        const auto lookUp = [&] (const Variant& variant)
        {
            // Must be put together exactly as the key in ReportRuns(), or the variant counts as
            // not run.
            const auto found = values.find ("processBlock/" + variant.name + "/" + level + "/" + std::to_string (blockSize));
            return found == values.end() ? 0.0 : found->second;
        };

        // Each speed-up divides this time, so without it the whole row is left out, even when
        // other variants ran.
        const auto reference = lookUp (variants().back());

        if (reference == 0.0)
            return; // filtered out

        out << std::setw (8) << blockSize << std::setw (9) << level;

        for (const auto& variant : variants())
        {
            const auto ns = lookUp (variant);
            // Built apart so that the column's width pads the cell as a whole. With a reference of
            // 8 ns, a variant at 2 ns reads "2.00 (4.0x)"; one that did not run leaves a blank
            // cell and the columns stay in line.
            std::ostringstream cell;

            if (ns > 0.0)
                cell << std::fixed << std::setprecision (2) << ns << " (" << std::setprecision (1) << reference / ns << "x)";

            out << std::setw (18) << cell.str();
        }

        out << "\n";
    }

    std::map<std::string, std::map<std::string, double>> nsPerFrame; // statistic -> benchmark -> ns
};

void registerBenchmarks()
{
    for (const auto* level : { "steady", "ramping" })
    {
        for (const auto& variant : variants())
        {
            // The parts and their order are what printRow() looks up, and ReportRuns() picks the
            // runs by the first part.
            const auto name = "processBlock/" + variant.name + "/" + level;
            const auto ramping = std::string (level) == "ramping";
            auto* benchmark = benchmark::RegisterBenchmark (name.c_str(), processBlock, variant.fill, ramping);

            // Reaches processBlock() as state.range (0) and ends the benchmark's name.
            for (auto blockSize : blockSizes)
                benchmark->Arg (blockSize);

            // The summary reads aggregates, which need repetitions; the single runs are not
            // reported.
            benchmark->Repetitions (5)->ReportAggregatesOnly()->Unit (benchmark::kNanosecond);
            // The library has no minimum among its own aggregates. The name given here is the one
            // Finalize() asks for.
            benchmark->ComputeStatistics ("min", [] (const std::vector<double>& times)
                                          { return *std::min_element (times.begin(), times.end()); });
        }
    }

    benchmark::RegisterBenchmark ("processor/createAndDestroy", createAndDestroyProcessor)->Unit (benchmark::kMicrosecond);

    if (std::getenv ("DISPLAY") != nullptr)
        benchmark::RegisterBenchmark ("editor/openAndClose", openAndCloseEditor)->Unit (benchmark::kMicrosecond);
    else
        std::cout << "No DISPLAY: editor/openAndClose skipped (run under xvfb-run)\n";
}
} // namespace

int main (int argc, char** argv)
{
    // Starts JUCE's message manager before any processor or editor exists, and shuts it down after
    // the last is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    // Takes the flags it knows out of argv, so whatever is left for the check below is a mistake.
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    registerBenchmarks();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
