#pragma once

/** The sine of a double as the truth that the sine tests compare with, exact on every platform.
    Library sines are not: mingw-w64's is off by about 4e-21 next to multiples of pi, where the
    true sine is tiny.

    Computed from IEEE double operations alone: no library sine, no long double (whose precision
    differs between platforms and x87 settings) and no fused multiply-add.
*/
namespace reference_sine
{
/** hi + lo, with |lo| at most half an ulp of hi. */
struct DoubleDouble
{
    double hi, lo;
};

/** The sine of x to about 100 bits, for |x| < 2^20. */
DoubleDouble sine (double x);

/** The sine of x rounded to a float (from a double within about 2^-52 of the truth, so only
    values within that distance of a halfway point may round the other way), for |x| < 2^20.
    Faster than sine(), for comparisons of many float samples.
*/
float sineAsFloat (double x);

/** The distance from a double to the true value, in ulps of the true value's double. */
double ulpsFrom (double value, DoubleDouble truth);
} // namespace reference_sine
