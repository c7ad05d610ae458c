#pragma once

// Single-precision elementary functions for the per-sample paths, inline and branch-light.
// Each keeps a relative error of a few 1e-7 over the range it is used on (the tests compare them
// with the library functions); they exist because the library versions are function calls with
// full range reduction, several of which run per sample in every voice.

#include <bit>
#include <cstdint>

#include "dsp/lanes.h"

namespace korvane {

// 2^x. Arguments beyond [-126, 126] give the value at the limit; not-a-number gives 2^-126.
inline float fastExp2(float x) {
    x = clampTo(x, -126.0f, 126.0f);
    const std::int32_t whole = floorToInt(x + 0.5f);
    const float f = x - toFloat(whole);  // [-0.5, 0.5]
    float p = 1.535336188319500e-4f;
    p = p * f + 1.339887440266574e-3f;
    p = p * f + 9.618437357674640e-3f;
    p = p * f + 5.550332471162809e-2f;
    p = p * f + 2.402264791363012e-1f;
    p = p * f + 6.931472028550421e-1f;
    const float mantissa = p * f + 1.0f;
    const float scale = std::bit_cast<float>((whole + 127) << 23);
    return mantissa * scale;
}

// Natural logarithm of a positive normal float.
inline float fastLog(float x) {
    const std::int32_t bits = std::bit_cast<std::int32_t>(x);
    // Split x into m * 2^e with m in [sqrt(1/2), sqrt(2)).
    std::int32_t exponent = ((bits >> 23) & 0xFF) - 126;
    float m = std::bit_cast<float>((bits & 0x007FFFFF) | 0x3F000000);  // [0.5, 1)
    if (m < 0.70710678f) {
        m = m + m - 1.0f;
        exponent -= 1;
    } else {
        m = m - 1.0f;
    }
    const float e = toFloat(exponent);
    const float z = m * m;
    float p = 7.0376836292e-2f;
    p = p * m - 1.1514610310e-1f;
    p = p * m + 1.1676998740e-1f;
    p = p * m - 1.2420140846e-1f;
    p = p * m + 1.4249322787e-1f;
    p = p * m - 1.6668057665e-1f;
    p = p * m + 2.0000714765e-1f;
    p = p * m - 2.4999993993e-1f;
    p = p * m + 3.3333331174e-1f;
    float y = m * z * p;
    y += -2.12194440e-4f * e;
    y += -0.5f * z;
    return (m + y) + 0.693359375f * e;
}

inline float fastLog2(float x) { return fastLog(x) * 1.4426950409f; }
inline float fastLog10(float x) { return fastLog(x) * 0.4342944819f; }

// x^y for x > 0.
inline float fastPow(float x, float y) { return fastExp2(y * fastLog2(x)); }

// sin(x) for |x| <= pi/2 (Taylor series to x^11; its remainder stays below 6e-8 there).
inline float fastSinHalfTurn(float x) {
    const float z = x * x;
    float p = -2.5052108e-8f;      // -1/11!
    p = p * z + 2.7557319e-6f;     // 1/9!
    p = p * z - 1.9841270e-4f;     // -1/7!
    p = p * z + 8.3333333e-3f;     // 1/5!
    p = p * z - 1.6666667e-1f;     // -1/3!
    return x + x * z * p;
}

// tan(x) for 0 <= x < pi/2. Above pi/4 it uses tan(x) = 1/tan(pi/2 - x), with pi/2 - x formed
// in three parts so that it keeps its precision near the pole.
inline float fastTanQuarterTurn(float x) {
    const bool upper = x > 0.78539816f;
    const float reduced =
        upper ? ((1.5703125f - x) + 4.8375129699707031e-4f) + 7.5497899548918822e-8f : x;
    const float z = reduced * reduced;
    float p = 9.38540185543e-3f;
    p = p * z + 3.11992232697e-3f;
    p = p * z + 2.44301354525e-2f;
    p = p * z + 5.34112807005e-2f;
    p = p * z + 1.33387994085e-1f;
    p = p * z + 3.33331568548e-1f;
    const float t = p * z * reduced + reduced;
    return upper ? 1.0f / t : t;
}

}  // namespace korvane
