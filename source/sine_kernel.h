#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

/** The generator's sine kernel: float (sin (phase)) * gain over a block, written so that a
    compiler vectorises the loop, and compiled once per instruction set (sine_kernel.cpp).

    sine() is sin(x) in double precision without branches, for |x| <= 2 pi; the generator only
    gives it phases in [0, 2 pi).

    Range reduction: k = x / pi rounded to the nearest integer, r = x - k pi, so that
    sin(x) = (-1)^k sin(r) with |r| <= pi / 2. pi is split into piHigh, the double nearest pi,
    and piLow, the double nearest the rest; together they are pi to 3e-33. For |k| <= 2 both
    products k piHigh and k piLow are exact and x - k piHigh is exact by Sterbenz's lemma, so
    r is rounded once. Even for the doubles closest to pi and 2 pi, where r is smallest
    (1.2e-16), r keeps a relative precision of 2.4e-17.

    k is rounded by adding 1.5 * 2^52 to x / pi: the sum has no fraction bits left, so it holds
    k rounded to nearest and its lowest mantissa bit is the parity of k, which becomes the sign
    of the result. This relies on strict IEEE arithmetic (no -ffast-math).

    Polynomial: sin(r) = r + r^3 P(r^2) with P of degree 7 (an odd polynomial of degree 17).
    P is the minimax polynomial for the relative error of sin on [-pi/2, pi/2], found by a Remez
    exchange in 60-digit arithmetic (scripts/sine_coefficients.py): its error is 2.8e-19, and
    5.2e-18 with the coefficients rounded to double, far below half a double ulp (1.1e-16). The
    result is within 2 ulp of sin(x), nearly all of it from rounding in the evaluation. Narrowed
    to float it almost always equals float (std::sin (x)).

    With fused = true the multiply-adds are single FMA instructions, in code compiled for them
    (the AVX2 and AVX-512 copies); elsewhere std::fma is the C library's, which may not be
    correctly rounded (mingw-w64's is not). For a given k the reduction gives the same r either
    way, as its products are exact; the polynomial may differ in the last bits.
*/
#if defined(_MSC_VER) && ! defined(__clang__)
#define KESTROVA_SINE_INLINE __forceinline
#else
#define KESTROVA_SINE_INLINE inline __attribute__ ((always_inline))
#endif

// The AVX2 and AVX-512 copies are built with GCC's or Clang's per-function target attributes.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KESTROVA_SINE_KERNEL_X86 1
#else
#define KESTROVA_SINE_KERNEL_X86 0
#endif

namespace sine_kernel
{
// The rounding of k needs each double operation rounded to double, not held in x87 registers.
static_assert (FLT_EVAL_METHOD == 0, "the sine kernel needs SSE2 double arithmetic");

namespace detail
{
constexpr double inversePi = 0x1.45f306dc9c883p-2;
constexpr double piHigh = 0x1.921fb54442d18p+1;
constexpr double piLow = 0x1.1a62633145c07p-53;
constexpr double roundingBias = 0x1.8p52;

constexpr double p0 = -0.16666666666666666;
constexpr double p1 = 0.008333333333333194;
constexpr double p2 = -0.00019841269841209218;
constexpr double p3 = 2.755731921113729e-06;
constexpr double p4 = -2.5052106872803497e-08;
constexpr double p5 = 1.6058939705952918e-10;
constexpr double p6 = -7.642991490646144e-13;
constexpr double p7 = 2.7211749756226107e-15;

template <bool fused>
KESTROVA_SINE_INLINE double multiplyAdd (double a, double b, double c)
{
    if constexpr (fused)
        return std::fma (a, b, c);
    else
        return a * b + c;
}

KESTROVA_SINE_INLINE std::uint64_t bitsOf (double x)
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

KESTROVA_SINE_INLINE double doubleOf (std::uint64_t bits)
{
    double x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}
} // namespace detail

template <bool fused>
KESTROVA_SINE_INLINE double sine (double x)
{
    using namespace detail;

    const auto biased = multiplyAdd<fused> (x, inversePi, roundingBias);
    const auto k = biased - roundingBias;
    const auto signOfK = bitsOf (biased) << 63;

    const auto r = multiplyAdd<fused> (-k, piLow, multiplyAdd<fused> (-k, piHigh, x));
    const auto r2 = r * r;

    auto p = multiplyAdd<fused> (p7, r2, p6);
    p = multiplyAdd<fused> (p, r2, p5);
    p = multiplyAdd<fused> (p, r2, p4);
    p = multiplyAdd<fused> (p, r2, p3);
    p = multiplyAdd<fused> (p, r2, p2);
    p = multiplyAdd<fused> (p, r2, p1);
    p = multiplyAdd<fused> (p, r2, p0);
    const auto sinR = multiplyAdd<fused> (r * r2, p, r);

    return doubleOf (bitsOf (sinR) ^ signOfK);
}

/** out[i] = float (sine (phases[i])) * gains[i], the way the generator scales each sample. */
template <bool fused>
KESTROVA_SINE_INLINE void fill (const double* __restrict phases,
                                const float* __restrict gains,
                                float* __restrict out,
                                int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float> (sine<fused> (phases[i])) * gains[i];
}

//==============================================================================
/** One compiled copy of fill() per instruction set. Only portable exists off x86-64. */
enum class Path
{
    portable, // SSE2 on x86-64: runs on every x86-64 CPU
    avx2, // AVX2 and FMA
    avx512 // AVX-512F
};

using FillFunction = void (*) (const double* phases, const float* gains, float* out, int n);

void fillSinesPortable (const double* phases, const float* gains, float* out, int n);

#if KESTROVA_SINE_KERNEL_X86
void fillSinesAvx2 (const double* phases, const float* gains, float* out, int n);
void fillSinesAvx512 (const double* phases, const float* gains, float* out, int n);
#endif

/** True if this build has the path and this CPU can run it. */
bool isSupported (Path path);

/** The path's fill function, or nullptr where isSupported (path) is false. */
FillFunction fillFunctionFor (Path path);

/** The fastest supported path, found by testing the CPU's features. */
Path fastestPath();

const char* nameOf (Path path);

/** The fill function the generator calls: the fastest path's, chosen once when the library
    loads. setActiveFill() replaces it for the whole process, for tests and benchmarks that
    compare paths.
*/
FillFunction activeFill();
void setActiveFill (FillFunction function);

inline void fillSines (const double* phases, const float* gains, float* out, int n)
{
    activeFill() (phases, gains, out, n);
}
} // namespace sine_kernel
