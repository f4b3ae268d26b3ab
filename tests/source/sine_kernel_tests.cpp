// The vectorised sine paths against the true sine: the kernel alone, and the processor's output on
// each path against the straightforward generator that takes the true sine per sample. The truth
// is the reference sine, itself checked here next to multiples of pi, where library sines differ.

#include "processor_fixture.h"
#include "reference_sine.h"
#include "sine_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
constexpr double twoPi = 6.283185307179586;

using sine_kernel::Path;

/** Distance in float ulps; 0 for equal values, 1 for neighbours (also across zero). */
std::int64_t ulpDistance (float a, float b)
{
    const auto ordered = [] (float x)
    {
        std::int32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits < 0 ? std::int64_t { INT32_MIN } - bits : std::int64_t { bits };
    };

    return std::abs (ordered (a) - ordered (b));
}

/** Counts the samples that differ at all and those more than one ulp apart. */
struct Comparison
{
    void add (const float* actual, const float* expected, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto distance = ulpDistance (actual[i], expected[i]);
            differing += distance > 0 ? 1 : 0;
            beyondOneUlp += distance > 1 ? 1 : 0;
            compared += 1;
        }
    }

    std::int64_t compared = 0, differing = 0, beyondOneUlp = 0;
};

void expectWithinOneUlp (const Comparison& c, const std::string& what)
{
    std::cout << what << ": " << c.differing << " of " << c.compared << " samples differ from the true sine\n";
    EXPECT_EQ (c.beyondOneUlp, 0) << what;

    // A float-accurate sine would pass the bound above and still differ in a sizeable share of
    // samples; this one is accurate to about 2 double ulps, so differences are rare flukes.
    EXPECT_LE (c.differing, c.compared / 1'000'000) << what;
}

constexpr Path everyPath[] = { Path::portable, Path::avx2, Path::avx512 };

std::string pathName (const testing::TestParamInfo<Path>& info)
{
    return sine_kernel::nameOf (info.param);
}

/** The 64 doubles on either side of each multiple of pi/2 in [0, 2pi), where the range reduction
    changes its multiple of pi or the sine is tiny.
*/
std::vector<double> phasesNextToQuarterTurns()
{
    std::vector<double> phases { 0.0 };

    for (int quarter = 0; quarter <= 4; ++quarter)
    {
        auto below = quarter * twoPi / 4.0, above = below;

        for (int step = 0; step < 64; ++step)
        {
            below = std::nextafter (below, -1.0);
            above = std::nextafter (above, 10.0);

            if (below >= 0.0)
                phases.push_back (below);

            if (above < twoPi)
                phases.push_back (above);
        }
    }

    return phases;
}

/** Makes the generator use one path while in scope. */
struct ScopedPath
{
    explicit ScopedPath (Path path) { sine_kernel::setActiveFill (sine_kernel::fillFunctionFor (path)); }
    ~ScopedPath() { sine_kernel::setActiveFill (previous); }

    const sine_kernel::FillFunction previous = sine_kernel::activeFill();
};

//==============================================================================
struct ExactSine
{
    double x, hi, lo;
};

// sin x = (-1)^k sin (x - k pi), with x - k pi and its cube's sixth worked out from 60 digits of pi.
TEST (ReferenceSine, IsExactNextToMultiplesOfPi)
{
    const ExactSine cases[] = { { 3.141592653589793, 1.2246467991473532e-16, -2.99476980971834e-33 },
                                { 6.283185307179586, -2.4492935982947064e-16, 5.9895396194366814e-33 },
                                { 9.42477796076938, 3.6739403974420594e-16, 1.5667593859001593e-32 },
                                { 3141.592653589793, -3.2141664592756335e-13, -1.8107259399409538e-29 } };

    for (const auto& c : cases)
    {
        const auto truth = reference_sine::sine (c.x);
        EXPECT_EQ (truth.hi, c.hi) << c.x;
        EXPECT_NEAR (truth.lo, c.lo, std::abs (c.lo) * 1.0e-6) << c.x;
        EXPECT_EQ (reference_sine::sineAsFloat (c.x), static_cast<float> (c.hi)) << c.x;
    }
}

// Away from multiples of pi the library's sine rounds to the reference's float on every platform.
// In double, glibc's is within an ulp of the truth (its documented bound); mingw-w64's x87-based
// sine is not (1.7 ulps at -216.77148512764427), so there only the floats are compared.
TEST (ReferenceSine, AgreesWithTheLibrarySineAwayFromMultiplesOfPi)
{
#if defined(__GLIBC__)
    constexpr bool libraryIsWithinAnUlp = true;
#else
    constexpr bool libraryIsWithinAnUlp = false;
#endif

    std::mt19937_64 random (314);
    std::uniform_real_distribution<double> phase (-1000.0, 1000.0);
    int compared = 0;

    for (int i = 0; i < 200'000; ++i)
    {
        const auto x = phase (random);
        const auto librarySine = std::sin (x);

        if (std::abs (librarySine) < 1.0e-3)
            continue;

        if (libraryIsWithinAnUlp)
            ASSERT_LE (reference_sine::ulpsFrom (librarySine, reference_sine::sine (x)), 1.0) << x;

        ASSERT_LE (ulpDistance (reference_sine::sineAsFloat (x), static_cast<float> (librarySine)), 1) << x;
        ++compared;
    }

    EXPECT_GT (compared, 190'000);
}

/** The fused kernel as the generator runs it: compiled for the FMA instruction. Compiled without
    it, std::fma is the C library's, and mingw-w64's is a software one that is not correctly rounded.
*/
#if KESTROVA_SINE_KERNEL_X86
#define KESTROVA_FMA_TARGET __attribute__ ((target ("fma")))
#else
#define KESTROVA_FMA_TARGET
#endif

KESTROVA_FMA_TARGET double fusedSine (double x)
{
    return sine_kernel::sine<true> (x);
}

bool canFuse()
{
#if KESTROVA_SINE_KERNEL_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma");
#else
    return true; // the other 64-bit CPUs have it
#endif
}

TEST (SineKernel, DoublesStayWithinTwoUlpsOfTheTrueSine)
{
    std::mt19937_64 random (20240611);
    std::uniform_real_distribution<double> phase (0.0, twoPi);
    auto phases = phasesNextToQuarterTurns();

    for (int i = 0; i < 1'000'000; ++i)
        phases.push_back (phase (random));

    const auto fused = canFuse();
    double worstUnfused = 0.0, worstFused = 0.0;

    for (auto x : phases)
    {
        const auto truth = reference_sine::sine (x);
        worstUnfused = std::max (worstUnfused, reference_sine::ulpsFrom (sine_kernel::sine<false> (x), truth));

        if (fused)
            worstFused = std::max (worstFused, reference_sine::ulpsFrom (fusedSine (x), truth));
    }

    EXPECT_LE (worstUnfused, 2.0);

    if (! fused)
        GTEST_SKIP() << "this CPU has no FMA: only the unfused kernel was checked";

    EXPECT_LE (worstFused, 2.0);
}

class KernelPath : public testing::TestWithParam<Path>
{
protected:
    void SetUp() override
    {
        if (! sine_kernel::isSupported (GetParam()))
            GTEST_SKIP() << "this CPU cannot run the " << sine_kernel::nameOf (GetParam()) << " path";
    }
};

TEST_P (KernelPath, MatchesTheTrueSineAcrossAFullTurn)
{
    auto phases = phasesNextToQuarterTurns();

    for (int i = 0; i < 4'000'000; ++i)
        phases.push_back (twoPi * i / 4'000'000.0);

    std::mt19937 random (7);
    std::uniform_real_distribution<float> gain (0.001f, 1.0f);
    std::vector<float> gains, expected;

    for (auto x : phases)
    {
        gains.push_back (gain (random));
        expected.push_back (reference_sine::sineAsFloat (x) * gains.back());
    }

    std::vector<float> out (phases.size());
    sine_kernel::fillFunctionFor (GetParam()) (phases.data(), gains.data(), out.data(), (int) out.size());

    Comparison comparison;
    comparison.add (out.data(), expected.data(), (int) out.size());
    expectWithinOneUlp (comparison, sine_kernel::nameOf (GetParam()));
}

INSTANTIATE_TEST_SUITE_P (SineKernel, KernelPath, testing::ValuesIn (everyPath), pathName);

//==============================================================================
/** The generator as a plain loop: the true sine per sample and channel, the gain stepped per sample. */
class StraightforwardTone
{
public:
    StraightforwardTone (double rate, float levelDb) : sampleRate (rate)
    {
        smoothedGain.reset (sampleRate, 0.05);
        smoothedGain.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (levelDb));
    }

    void render (float tone, float beat, float levelDb, float* left, float* right, int numFrames)
    {
        const auto leftIncrement = (double) tone * twoPi / sampleRate;
        const auto rightIncrement = ((double) tone + (double) beat) * twoPi / sampleRate;
        smoothedGain.setTargetValue (juce::Decibels::decibelsToGain (levelDb));

        for (int i = 0; i < numFrames; ++i)
        {
            const auto gain = smoothedGain.getNextValue();
            left[i] = reference_sine::sineAsFloat (leftPhase) * gain;
            right[i] = reference_sine::sineAsFloat (rightPhase) * gain;

            leftPhase += leftIncrement;
            rightPhase += rightIncrement;

            if (leftPhase >= twoPi)
                leftPhase -= twoPi;

            if (rightPhase >= twoPi)
                rightPhase -= twoPi;
        }
    }

private:
    double sampleRate;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedGain;
    double leftPhase = 0.0, rightPhase = 0.0;
};

struct ToneCase
{
    double sampleRate;
    float tone, beat;
};

/** For example "Left100Right100_5At44100". */
std::string caseName (const ToneCase& c)
{
    const auto hertz = [] (double frequency)
    { return juce::String (frequency, frequency == std::floor (frequency) ? 0 : 1).replaceCharacter ('.', '_').toStdString(); };

    return "Left" + hertz (c.tone) + "Right" + hertz ((double) c.tone + (double) c.beat) + "At" + hertz (c.sampleRate);
}

class ProcessorOnEveryPath : public testing::TestWithParam<std::tuple<Path, ToneCase>>
{
protected:
    void SetUp() override
    {
        if (! sine_kernel::isSupported (path()))
            GTEST_SKIP() << "this CPU cannot run the " << sine_kernel::nameOf (path()) << " path";
    }

    Path path() const { return std::get<0> (GetParam()); }
    ToneCase tone() const { return std::get<1> (GetParam()); }
};

// Ten million frames per case, in blocks shorter and longer than the processor's chunk, with the
// level stepping every 100 blocks so that ramps start from rest and from mid-ramp.
TEST_P (ProcessorOnEveryPath, RendersTheTrueSineToWithinOneUlp)
{
    const auto c = tone();
    const std::vector<int> blockSizes { 512, 4096, 1, 7, 1000, 64, 3000, 513, 2048, 333 };
    const std::vector<float> levels { -24.0f, -3.0f, -60.0f, 0.0f, -12.5f, -40.0f };
    constexpr int totalFrames = 10'000'000;

    ProcessorDriver driver (c.sampleRate, 4096);
    driver.set ("baseFreq", c.tone);
    driver.set ("binauralFreq", c.beat);
    StraightforwardTone reference (c.sampleRate, driver.get ("levelDb"));

    juce::AudioBuffer<float> expected (2, 4096), actual (2, 4096);
    juce::MidiBuffer midi;
    Comparison comparison;
    const ScopedPath scopedPath (path());
    size_t blockIndex = 0;

    for (int done = 0; done < totalFrames; ++blockIndex)
    {
        if (blockIndex % 100 == 0)
            driver.set ("levelDb", levels[(blockIndex / 100) % levels.size()]);

        const auto length = std::min (blockSizes[blockIndex % blockSizes.size()], totalFrames - done);
        reference.render (driver.get ("baseFreq"),
                          driver.get ("binauralFreq"),
                          driver.get ("levelDb"),
                          expected.getWritePointer (0),
                          expected.getWritePointer (1),
                          length);

        juce::AudioBuffer<float> block (actual.getArrayOfWritePointers(), 2, length);
        driver.processor.processBlock (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            comparison.add (actual.getReadPointer (channel), expected.getReadPointer (channel), length);

        done += length;
    }

    ASSERT_EQ (driver.get ("baseFreq"), c.tone);
    ASSERT_EQ (driver.get ("binauralFreq"), c.beat);
    expectWithinOneUlp (comparison, sine_kernel::nameOf (path()));
}

std::string pathAndToneName (const testing::TestParamInfo<std::tuple<Path, ToneCase>>& info)
{
    return std::string (sine_kernel::nameOf (std::get<0> (info.param))) + caseName (std::get<1> (info.param));
}

INSTANTIATE_TEST_SUITE_P (SineKernel,
                          ProcessorOnEveryPath,
                          testing::Combine (testing::ValuesIn (everyPath),
                                            testing::Values (ToneCase { 48000.0, 200.0f, 20.0f },
                                                             ToneCase { 44100.0, 100.0f, 0.5f },
                                                             ToneCase { 96000.0, 500.0f, 40.0f })),
                          pathAndToneName);
} // namespace
