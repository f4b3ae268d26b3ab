#!/usr/bin/env python3
"""Derives the polynomial of source/sine_kernel.h (needs python3-mpmath).

sin(r) = r + r^3 P(r^2) on [-pi/2, pi/2], P of degree 7. With s = r^2, P approximates
g(s) = (sin r - r) / r^3 on [0, (pi/2)^2], and the weight w(s) = r^3 / sin r turns P's error into
the relative error of sin. A Remez exchange finds the P whose weighted error equioscillates.
Prints the coefficients, lowest first, rounded to double, and the relative error of sin before
and after the rounding.
"""
from mpmath import mp, mpf, cos, lu_solve, matrix, pi, sin, sqrt

mp.dps = 60
DEGREE = 7
TERMS = DEGREE + 1
END = (pi / 2) ** 2


def g(s):
    if s == 0:
        return mpf(-1) / 6
    r = sqrt(s)
    return (sin(r) - r) / r**3


def w(s):
    if s == 0:
        return mpf(0)
    r = sqrt(s)
    return r**3 / sin(r)


def error(c, s):
    p = mpf(0)
    for coefficient in reversed(c):
        p = p * s + coefficient
    return (p - g(s)) * w(s)


def solve(reference):
    """The P with equal and alternating weighted error E at the reference points."""
    a = matrix(TERMS + 1, TERMS + 1)
    b = matrix(TERMS + 1, 1)
    for i, s in enumerate(reference):
        for k in range(TERMS):
            a[i, k] = s**k * w(s)
        a[i, TERMS] = (-1) ** i
        b[i] = g(s) * w(s)
    x = lu_solve(a, b)
    return [x[k] for k in range(TERMS)], abs(x[TERMS])


def extremum(c, lo, hi):
    """Golden-section search for the largest |error| in [lo, hi]."""
    for _ in range(100):
        m1 = lo + (hi - lo) * mpf("0.381966")
        m2 = lo + (hi - lo) * mpf("0.618034")
        if abs(error(c, m1)) > abs(error(c, m2)):
            hi = m2
        else:
            lo = m1
    return (lo + hi) / 2


def next_reference(c):
    """The largest |error| between consecutive sign changes, one point per run."""
    grid = [END * i / 4000 for i in range(1, 4001)]
    values = [error(c, s) for s in grid]
    runs = [[0]]
    for i in range(1, len(grid)):
        if (values[i] > 0) == (values[runs[-1][-1]] > 0):
            runs[-1].append(i)
        else:
            runs.append([i])
    assert len(runs) == TERMS + 1, "the error must alternate at TERMS + 1 points"
    peaks = [max(run, key=lambda i: abs(values[i])) for run in runs]
    return [extremum(c, grid[max(i - 1, 0)], grid[min(i + 1, len(grid) - 1)]) for i in peaks]


# Chebyshev nodes as the first reference; none at s = 0, where the weight vanishes.
reference = [END * (1 - cos(pi * (i + mpf(0.5)) / (TERMS + 1))) / 2 for i in range(TERMS + 1)]
for _ in range(50):
    c, levelled = solve(reference)
    reference = next_reference(c)
    largest = max(abs(error(c, s)) for s in reference)
    if largest - levelled < levelled * mpf("1e-12"):
        break

rounded = [mpf(float(coefficient)) for coefficient in c]
rounded_error = max(abs(error(rounded, END * i / 4000)) for i in range(4001))

for k, coefficient in enumerate(rounded):
    print(f"p{k} = {float(coefficient)!r}")
print(f"relative error of sin: {mp.nstr(largest, 3)}, {mp.nstr(rounded_error, 3)} once rounded to double")
