/*
 * Computes one sample's ladder coefficients from a scalar prewarp and resonance, working out both
 * second-order sections side by side in one vector. Each section's values are then copied to all
 * four lanes, so ladderSection applies the same coefficients in every lane.
 */
#include "dsp/ladder_filter.h"

#include "dsp/flush.h"

namespace korvane {

LadderCoefficients ladderCoefficients(float g, float r) {
    // Lanes 0 and 1 hold section 1 (P = 2 + E), lanes 2 and 3 section 2 (P = 2 - E).
    const float e = 1.99998f * r;
    const float f = (1.4141995f * r) * (1.4141995f * r);
    const Float4 p{2.0f + e, 2.0f + e, 2.0f - e, 2.0f - e};
    const Float4 q{1.0f + e + f, 1.0f + e + f, 1.0f - e + f, 1.0f - e + f};
    const float gg = g * g;
    const Float4 gp = g * p;
    const Float4 m = gg * q;
    // With r = 0 and g = 1, gp is 2, m is 1 and a0 is 4, giving k1 = k2 = 0 and c1 = c2 = 1.
    const Float4 a0 = 1.0f + gp + m;
    const Float4 limit = splat(0.9999999f);
    const Float4 floorGain = splat(0.00048828122f);
    const Float4 k2 = clampTo((1.0f - gp + m) / a0, -limit, limit);
    const Float4 k1 = clampTo((m - 1.0f) / (m + 1.0f), -limit, limit);
    // At g = 0 the root is 0; the floor keeps c2, and likewise c1, from being a zero divisor in
    // b1Gain and f0Gain.
    const Float4 c2 = atLeast(2.0f * squareRoot(atLeast(gp * (m + 1.0f), Float4{})) / a0, floorGain);
    const Float4 c1 = atLeast(2.0f * squareRoot(atLeast(m, Float4{})) / (m + 1.0f), floorGain);
    const Float4 outputGain = gg / a0;
    const Float4 b1Gain = 2.0f * (gp + 2.0f) / (c2 * a0);
    const Float4 f0Gain = 4.0f * (1.0f + gp - m) / ((m + 1.0f) * a0 * c2 * c1);

    const auto section = [&](int lane) {
        const Int4 pick{lane, lane, lane, lane};
        return LadderSectionCoefficients{
            __builtin_shuffle(c1, pick),         __builtin_shuffle(c2, pick),
            __builtin_shuffle(k1, pick),         __builtin_shuffle(k2, pick),
            __builtin_shuffle(outputGain, pick), __builtin_shuffle(b1Gain, pick),
            __builtin_shuffle(f0Gain, pick)};
    };
    // Lanes 1 and 3 only repeat lanes 0 and 2.
    return LadderCoefficients{{section(0), section(2)}};
}

}  // namespace korvane
