#pragma once

// The "acid" lowpass: a four-stage diode ladder solved without a unit delay in its feedback
// path (zero-delay feedback), driven through a soft-clipping input stage. Its formulas are
// written once for any lane type; the voice runs them through a FourStateMap (see
// four_state_filter.h), both channels with the same coefficients.

#include "dsp/four_state_filter.h"
#include "dsp/lanes.h"

namespace korvane {

// One sample's coefficients.
template <class V>
struct AcidCoefficients {
    V tuning;  // R / (1 + R), the gain of each integrator step
    V inverseA1, inverseD2, inverseD3;
    V uGain, vGain;   // R / D2, R / D3
    V wGain;          // weight of the last stage in the feedback sum
    V feedback;       // k / (1 + R)
    V inputGain;      // E / F, the input's share of the solved feedback loop
    V lastStageGain;  // 0.5 R / D4
    V zGain, qGain;   // couplings of stages 3 and 2 to their neighbours
    V outputGain;     // 1.4 (1 + 2 r)
};

// The largest tangent R the filter is used with at feedback k. Its state update depends on R
// and k alone, and a sweep over every pair the voice can give it (see the tests) finds it
// growing, for a fixed pair, once R passes a boundary that falls from beyond tan(0.499 pi) at
// k = 150 to 1.6 at the largest k, 305 (full resonance at the lowest cutoff). Coefficients
// that switch every few samples make it grow closer in, and at any k beyond R = 10. The limit,
// 1/(0.0112 (k - 150)) and never above 5, stays within 0.4 of the fixed boundary, where none
// grows with coefficients switched every two samples or slower. It lies above every pair the
// filter reaches at 44.1 kHz and above (R up to tan(pi 16000 / 44100) = 2.17), so it acts only
// at rates below 43 kHz, from the top of the cutoff range down.
template <class V>
V acidTangentLimit(V k) {
    return 89.285713f / atLeast(k - 150.0f, 17.857143f);
}

// States stay below this in normal use (about 16 at most, for a driven input of +-1 at full
// resonance); see FourStateFilter::step.
inline constexpr float kAcidStateLimit = 1024.0f;

// The feedback for resonance r in [0, 0.98] and normalized cutoff nf in [0, 0.97].
template <class V>
V acidFeedback(V r, V nf) {
    const V nf2 = nf * nf;
    const V nf4 = nf2 * nf2;
    const V nf10 = nf4 * nf4 * nf2;
    return (r * 18.0f + 0.29289323f) * (17.0f - nf10 * 9.7f);  // 1 - 1/sqrt(2)
}

// tangent = tan(pi fa / fs) with fa the corner (used up to acidTangentLimit), r the resonance
// in [0, 0.98] and nf the normalized cutoff in [0, 0.97].
template <class V>
AcidCoefficients<V> acidCoefficients(V tangent, V r, V nf) {
    const V k = acidFeedback(r, nf);
    const V R = atMost(tangent, acidTangentLimit(k));

    AcidCoefficients<V> c;
    const V r2 = R * R;
    c.inverseA1 = 1.0f / (R + 1.0f);
    c.tuning = R * c.inverseA1;
    const V d2 = (1.0f - c.tuning * 0.25f) * R + 1.0f;
    c.inverseD2 = 1.0f / d2;
    c.uGain = R * c.inverseD2;
    const V d3 = (1.0f - c.uGain * 0.25f) * R + 1.0f;
    c.inverseD3 = 1.0f / d3;
    c.vGain = R * c.inverseD3;
    const V d4 = (1.0f - c.vGain * 0.5f) * R + 1.0f;
    const V inverseD4 = 1.0f / d4;
    const V e = r2 * 0.5f * inverseD4 * c.inverseD3 + 1.0f;
    const V f =
        k * 0.0051455377f * r2 * r2 * c.inverseA1 * c.inverseD2 * c.inverseD3 * inverseD4 + 1.0f;
    c.wGain = r2 * 0.0051455377f * R * inverseD4 * c.inverseD3 * c.inverseD2;
    c.feedback = k * c.inverseA1;
    c.inputGain = e / f;
    c.lastStageGain = R * 0.5f * inverseD4;
    c.zGain = r2 * 0.25f * c.inverseD3 * c.inverseD2 + 1.0f;
    c.qGain = r2 * 0.25f * c.inverseD2 * c.inverseA1 + 1.0f;
    c.outputGain = (r * 2.0f + 1.0f) * 1.4f;
    return c;
}

// The input stage: the channel's mix doubled and clipped to [-1, 1], then the soft clip
// 1.5 u - 0.5 u^3.
template <class V>
V acidDrive(V x) {
    const V clipped = clampTo(x * 2.0f, -1.0f, 1.0f);
    return clipped * 1.5f - clipped * 0.5f * clipped * clipped;
}

// One sample from the states s1 ... s4 and the driven input: the new states (not yet flushed)
// and the output, as weights of the unit values (see UnitWeights), with the coefficients V.
template <class S1, class S2, class S3, class S4, class D, class V>
FourStateResult<AllUnitWeights> acidFormulas(const S1& s1, const S2& s2, const S3& s3, const S4& s4,
                                             const D& drive, const AcidCoefficients<V>& c) {
    const auto t1 = s1 * 0.5f * c.tuning + s2;
    const auto u = t1 * c.uGain;
    const auto h = u * 0.5f;
    const auto v = (s3 + h) * c.vGain;
    const auto w = s4 + v;
    const auto loop = s1 * 0.0411643f + u * 0.02058215f + v * 0.02058215f + c.wGain * w;
    const auto y = ((drive - c.feedback * loop) * c.inputGain +
                    (w * c.lastStageGain + s3 + h) * c.inverseD3 - s4) *
                   c.tuning;
    const auto z = (((v * 0.5f + t1) * c.inverseD2 + (s4 + y) * c.zGain) * 0.5f - s3) * c.tuning;
    const auto q = (((s1 + h) * c.inverseA1 + (s3 + z) * c.qGain) * 0.5f - s2) * c.tuning;
    const auto p = ((s2 + q) * 0.5f - s1) * c.tuning;
    return {{p * 2.0f + s1, q * 2.0f + s2, z * 2.0f + s3, y * 2.0f + s4}, (s1 + p) * c.outputGain};
}

// The maps of four consecutive samples from their coefficients (one sample per lane).
inline void acidMaps(const AcidCoefficients<Float4>& c, FourStateMap* maps) {
    buildFourStateMaps([&](const auto& s1, const auto& s2, const auto& s3, const auto& s4,
                           const auto& drive) { return acidFormulas(s1, s2, s3, s4, drive, c); },
                       maps);
}

}  // namespace korvane
