/*
 * Computes sin x by subtracting the nearest multiple of pi/2, summing the Taylor series of sine or
 * cosine for what is left, and choosing the sign by quadrant. sine() carries values as unevaluated
 * sums of two doubles all the way, built on the error-free steps twoSum and twoProduct;
 * sineAsFloat() shares reduce() but drops the low part and sums in plain double. The error terms
 * hold only if the compiler keeps the written order of operations, so value-changing optimisations
 * such as -ffast-math would break them.
 */
#include "reference_sine.h"

#include <array>
#include <cassert>
#include <cmath>

namespace reference_sine
{
namespace
{
// Error-free transformations: each returns the rounded result and its exact rounding error.
DoubleDouble twoSum (double a, double b)
{
    const auto sum = a + b;
    const auto bVirtual = sum - a;
    const auto aVirtual = sum - bVirtual;
    return { sum, (a - aVirtual) + (b - bVirtual) };
}

DoubleDouble split (double a)
{
    // Splits a into two halves of at most 26 bits, so that the partial products in twoProduct are
    // exact. The scaling would overflow for a near the largest double.
    const auto scaled = 134217729.0 * a; // 2^27 + 1
    const auto high = scaled - (scaled - a);
    return { high, a - high };
}

DoubleDouble twoProduct (double a, double b)
{
    const auto product = a * b;
    const auto as = split (a), bs = split (b);
    return { product, ((as.hi * bs.hi - product) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo };
}

DoubleDouble normalised (double hi, double lo)
{
    // Needs |hi| >= |lo|, which saves the three extra operations of twoSum.
    const auto sum = hi + lo;
    return { sum, lo - (sum - hi) };
}

DoubleDouble operator+ (DoubleDouble a, DoubleDouble b)
{
    const auto high = twoSum (a.hi, b.hi), low = twoSum (a.lo, b.lo);
    const auto first = normalised (high.hi, high.lo + low.hi);
    return normalised (first.hi, first.lo + low.lo);
}

DoubleDouble operator- (DoubleDouble a) { return { -a.hi, -a.lo }; }

DoubleDouble operator* (DoubleDouble a, DoubleDouble b)
{
    const auto product = twoProduct (a.hi, b.hi);
    return normalised (product.hi, product.lo + (a.hi * b.lo + a.lo * b.hi));
}

DoubleDouble operator/ (DoubleDouble a, double b)
{
    const auto quotient = a.hi / b;
    const auto remainder = a + -twoProduct (quotient, b);
    return normalised (quotient, remainder.hi / b);
}

/** x - k pi/2 for the nearest whole k, with k modulo 4. */
struct Reduced
{
    DoubleDouble r;
    int quarter;
};

Reduced reduce (double x)
{
    // pi/2 in pieces of 33 bits, whose products with k < 2^20 are exact, and a 53-bit tail.
    constexpr double pieces[] = { 1.57079632673412561417e+00, 6.07710050630396597660e-11, 2.02226624871116645580e-21 };
    constexpr double tail = 8.47842766036889956997e-32;

    const auto k = std::nearbyint (x / 1.5707963267948966);
    DoubleDouble r { x - k * pieces[0], 0.0 };

    for (auto piece : { pieces[1], pieces[2] })
        r = r + DoubleDouble { -k * piece, 0.0 };

    r = r + -twoProduct (k, tail);
    // For k = -1 the inner fmod gives -1, and adding 4 before the second gives quarter 3, so
    // negative x lands in 0 to 3 as well.
    return { r, static_cast<int> (std::fmod (std::fmod (k, 4.0) + 4.0, 4.0)) };
}

// The Taylor coefficients 1 / n! to double-double precision, n = 0 .. 29.
using Coefficients = std::array<DoubleDouble, 30>;

Coefficients inverseFactorials()
{
    Coefficients c;
    c[0] = { 1.0, 0.0 };

    for (size_t n = 1; n < c.size(); ++n)
        c[n] = c[n - 1] / (double) n;

    return c;
}

/** sin r (odd) or cos r by their Taylor series, for |r| <= pi/4, to about 2^-104. */
DoubleDouble series (DoubleDouble r, bool odd)
{
    static const auto c = inverseFactorials();
    // Powers 2 and 3 are negative, 4 and 5 positive, so one rule serves the even cosine terms and
    // the odd sine terms.
    const auto term = [] (size_t power)
    { return (power / 2) % 2 == 1 ? -c[power] : c[power]; };
    const auto rSquared = r * r;
    const size_t highest = odd ? c.size() - 1 : c.size() - 2;
    auto sum = term (highest);

    for (auto power = highest; power >= 2; power -= 2)
        sum = sum * rSquared + term (power - 2);

    return odd ? sum * r : sum;
}
} // namespace

DoubleDouble sine (double x)
{
    assert (std::abs (x) < 1048576.0);
    const auto reduced = reduce (x);
    const auto value = series (reduced.r, reduced.quarter % 2 == 0);
    return reduced.quarter >= 2 ? -value : value;
}

float sineAsFloat (double x)
{
    assert (std::abs (x) < 1048576.0);
    const auto reduced = reduce (x);
    const auto r = reduced.r.hi, r2 = r * r;
    double value;

    if (reduced.quarter % 2 == 0)
        value = r + r * r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800 + r2 * (1.0 / 6227020800 + r2 * (-1.0 / 1307674368000)))))));
    else
        value = 1.0 + r2 * (-1.0 / 2 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 + r2 * (1.0 / 479001600 + r2 * (-1.0 / 87178291200)))))));

    return static_cast<float> (reduced.quarter >= 2 ? -value : value);
}

double ulpsFrom (double value, DoubleDouble truth)
{
    // A sine is at most 1 in size, so stepping towards 2 measures the gap to the next larger
    // double.
    const auto ulp = std::nextafter (std::abs (truth.hi), 2.0) - std::abs (truth.hi);
    return std::abs ((value - truth.hi) - truth.lo) / ulp;
}
} // namespace reference_sine
