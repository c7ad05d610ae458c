#pragma once

// Single-precision elementary functions for the per-sample paths, inline and branch-free, for
// one value or a vector's lanes (the same arithmetic in each lane, so a lane gives the bits of the
// scalar). Each keeps a relative error of a few 1e-7 over the range it is used on (the tests
// compare them with the library functions); they exist because the library versions are
// function calls with full range reduction, several of which run per sample in every voice.

#include <cstdint>

#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

// 2^x. Arguments beyond [-126, 126] give the value at the limit; not-a-number gives 2^-126.
template <class F>
F fastExp2(F x) {
    x = clampTo(x, -126.0f, 126.0f);
    const auto whole = floorToInt(x + 0.5f);
    const F f = x - toFloat(whole);  // [-0.5, 0.5]
    F p = f * 1.535336188319500e-4f + 1.339887440266574e-3f;
    p = p * f + 9.618437357674640e-3f;
    p = p * f + 5.550332471162809e-2f;
    p = p * f + 2.402264791363012e-1f;
    p = p * f + 6.931472028550421e-1f;
    const F mantissa = p * f + 1.0f;
    const F scale = fromBits((whole + 127) << 23);
    return mantissa * scale;
}

// Natural logarithm of a positive normal float.
template <class F>
F fastLog(F x) {
    const auto bits = bitsOf(x);
    // Split x into m * 2^e with m in [sqrt(1/2), sqrt(2)).
    const F half = fromBits((bits & 0x007FFFFF) | 0x3F000000);  // [0.5, 1)
    const auto low = half < 0.70710678f;
    const F m = select(low, half + half - 1.0f, half - 1.0f);
    const F e = toFloat(((bits >> 23) & 0xFF) - 126 + conditionAsMinusOne(low));
    const F z = m * m;
    F p = m * 7.0376836292e-2f - 1.1514610310e-1f;
    p = p * m + 1.1676998740e-1f;
    p = p * m - 1.2420140846e-1f;
    p = p * m + 1.4249322787e-1f;
    p = p * m - 1.6668057665e-1f;
    p = p * m + 2.0000714765e-1f;
    p = p * m - 2.4999993993e-1f;
    p = p * m + 3.3333331174e-1f;
    F y = m * z * p;
    y += e * -2.12194440e-4f;
    y += z * -0.5f;
    return (m + y) + e * 0.693359375f;
}

template <class F>
F fastLog2(F x) {
    return fastLog(x) * 1.4426950409f;
}
template <class F>
F fastLog10(F x) {
    return fastLog(x) * 0.4342944819f;
}

// x^y for x > 0.
template <class F>
F fastPow(F x, F y) {
    return fastExp2(y * fastLog2(x));
}

// sin(x) for |x| <= pi/2 (Taylor series to x^11; its remainder stays below 6e-8 there).
template <class F>
F fastSinHalfTurn(F x) {
    const F z = x * x;
    F p = z * -2.5052108e-8f + 2.7557319e-6f;  // -1/11!, 1/9!
    p = p * z - 1.9841270e-4f;                 // -1/7!
    p = p * z + 8.3333333e-3f;                 // 1/5!
    p = p * z - 1.6666667e-1f;                 // -1/3!
    return x + x * z * p;
}

// tan(x) for 0 <= x < pi/2. Above pi/4 it uses tan(x) = 1/tan(pi/2 - x), with pi/2 - x formed
// in three parts so that it keeps its precision near the pole.
template <class F>
F fastTanQuarterTurn(F x) {
    const auto upper = x > 0.78539816f;
    const F reduced =
        select(upper, ((1.5703125f - x) + 4.8375129699707031e-4f) + 7.5497899548918822e-8f, x);
    const F z = reduced * reduced;
    F p = z * 9.38540185543e-3f + 3.11992232697e-3f;
    p = p * z + 2.44301354525e-2f;
    p = p * z + 5.34112807005e-2f;
    p = p * z + 1.33387994085e-1f;
    p = p * z + 3.33331568548e-1f;
    const F t = p * z * reduced + reduced;
    return select(upper, 1.0f / t, t);
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
