#pragma once

// The four-pole ladder lowpass: two second-order sections in series, each the bilinear
// transform (prewarp g) of 1/(s^2 + P s + Q), together 1/((1 + s)^4 + (1.4141995 r)^4). Each
// section is a normalized lattice, which stays well behaved while the cutoff moves every
// sample. The formulas are written once for any lane type; the voice runs them through a
// FourStateMap (see four_state_filter.h), both channels with the same coefficients.

#include "dsp/four_state_filter.h"
#include "dsp/lanes.h"

namespace korvane {

// One section's coefficients for one sample.
template <class V>
struct LadderSectionCoefficients {
    V c1, c2;  // lattice gains
    V k1, k2;  // reflection coefficients
    V outputGain, b1Gain, f0Gain;
};

template <class V>
LadderSectionCoefficients<V> ladderSectionCoefficients(V g, V p, V q) {
    const V gg = g * g;
    const V gp = g * p;
    const V m = gg * q;
    const V a0 = gp + 1.0f + m;
    const V m1 = m + 1.0f;
    // One division for both denominators a0 and M + 1, one for both lattice gains.
    const V inverseBoth = 1.0f / (a0 * m1);
    const V inverseA0 = m1 * inverseBoth;
    const V inverseM1 = a0 * inverseBoth;
    constexpr float kLimit = 0.9999999f;          // 1 - 2^-23
    constexpr float kFloorGain = 0.00048828122f;  // just below 2^-11
    LadderSectionCoefficients<V> c;
    c.k2 = clampTo((1.0f - gp + m) * inverseA0, -kLimit, kLimit);
    c.k1 = clampTo((m - 1.0f) * inverseM1, -kLimit, kLimit);
    c.c2 = atLeast(squareRoot(atLeast(gp * m1, 0.0f)) * 2.0f * inverseA0, kFloorGain);
    c.c1 = atLeast(squareRoot(atLeast(m, 0.0f)) * 2.0f * inverseM1, kFloorGain);
    const V inverseGains = 1.0f / (c.c1 * c.c2);
    c.outputGain = gg * inverseA0;
    c.b1Gain = (gp + 2.0f) * 2.0f * inverseA0 * c.c1 * inverseGains;  // / (c2 a0)
    c.f0Gain =
        (gp + 1.0f - m) * 4.0f * inverseM1 * inverseA0 * inverseGains;  // / ((M + 1) a0 c2 c1)
    return c;
}

// Each section's state update is a rotation (k^2 + c^2 = 1) after a contraction, so with no
// input the states never grow, however the coefficients move. With input they stay thousands
// of times below this (a few hundred at most, at the lowest cutoff at the highest rate). See
// FourStateFilter::step.
inline constexpr float kLadderStateLimit = 1048576.0f;

template <class V>
struct LadderCoefficients {
    LadderSectionCoefficients<V> sections[2];
};

// For prewarp g = tan(pi fc / fs) and resonance r in [0, 0.98]: section 1 with P = 2 + E,
// Q = 1 + E + F, section 2 with P = 2 - E, Q = 1 - E + F.
template <class V>
LadderCoefficients<V> ladderCoefficients(V g, V r) {
    const V e = r * 1.99998f;
    const V f = (r * 1.4141995f) * (r * 1.4141995f);
    return {{ladderSectionCoefficients(g, e + 2.0f, e + 1.0f + f),
             ladderSectionCoefficients(g, 2.0f - e, 1.0f - e + f)}};
}

// One section from its states S1, S2 and input: the new states (not yet flushed) and the
// output.
template <class X, class S1, class S2, class V>
auto ladderSection(const X& x, const S1& s1, const S2& s2, const LadderSectionCoefficients<V>& k) {
    const auto f1 = k.c2 * x - k.k2 * s2;
    const auto f0 = k.c1 * f1 - k.k1 * s1;
    const auto b1 = k.c1 * s1 + k.k1 * f1;
    const auto y = k.outputGain * ((k.c2 * s2 + k.k2 * x) + b1 * k.b1Gain + f0 * k.f0Gain);
    struct Result {
        decltype(f0) newS1;
        decltype(b1) newS2;
        decltype(y) output;
    };
    return Result{f0, b1, y};
}

// One sample of both sections from the states (section 1's S1, S2, then section 2's) and the
// input: the new states (not yet flushed) and the output of section 2, as weights of the unit
// values (see UnitWeights), with the coefficients V.
template <class S1, class S2, class S3, class S4, class X, class V>
FourStateResult<AllUnitWeights> ladderFormulas(const S1& s1, const S2& s2, const S3& s3,
                                               const S4& s4, const X& x,
                                               const LadderCoefficients<V>& c) {
    const auto first = ladderSection(x, s1, s2, c.sections[0]);
    const auto second = ladderSection(first.output, s3, s4, c.sections[1]);
    return {{first.newS1, first.newS2, second.newS1, second.newS2}, second.output};
}

// The maps of four consecutive samples from their coefficients (one sample per lane).
inline void ladderMaps(const LadderCoefficients<Float4>& c, FourStateMap* maps) {
    buildFourStateMaps([&](const auto& s1, const auto& s2, const auto& s3, const auto& s4,
                           const auto& x) { return ladderFormulas(s1, s2, s3, s4, x, c); },
                       maps);
}

}  // namespace korvane
