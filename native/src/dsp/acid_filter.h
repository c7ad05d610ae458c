#pragma once

// The "acid" lowpass: a four-stage diode ladder solved without a unit delay in its feedback
// path (zero-delay feedback), driven through a soft-clipping input stage. Both channels run in
// lanes 0 and 1 of a vector with the same coefficients.

#include "dsp/flush.h"
#include "dsp/lanes.h"

namespace korvane {

// Per-sample coefficients, the same value in every lane.
struct AcidCoefficients {
    Float4 tuning;         // R / (1 + R), the gain of each integrator step
    Float4 inverseA1, inverseD2, inverseD3;
    Float4 uGain, vGain;   // R / D2, R / D3
    Float4 wGain;          // weight of the last stage in the feedback sum
    Float4 feedback;       // k / (1 + R)
    Float4 inputGain;      // E / F, the input's share of the solved feedback loop
    Float4 lastStageGain;  // 0.5 R / D4
    Float4 zGain, qGain;   // couplings of stages 3 and 2 to their neighbours
    Float4 outputGain;     // 1.4 (1 + 2 r)
};

// R = tan(pi fa / fs) with fa the corner, r the resonance in [0, 0.98] and nf the normalized
// cutoff in [0, 0.97].
void computeAcidCoefficients(AcidCoefficients& c, float R, float r, float nf);

struct AcidFilter {
    Float4 s1{}, s2{}, s3{}, s4{};

    Float4 step(Float4 x, const AcidCoefficients& c);
};

inline Float4 AcidFilter::step(Float4 x, const AcidCoefficients& c) {
    const Float4 clipped = clampTo(2.0f * x, splat(-1.0f), splat(1.0f));
    const Float4 drive = 1.5f * clipped - 0.5f * clipped * clipped * clipped;

    const Float4 t1 = 0.5f * s1 * c.tuning + s2;
    const Float4 u = t1 * c.uGain;
    const Float4 h = 0.5f * u;
    const Float4 v = (s3 + h) * c.vGain;
    const Float4 w = s4 + v;
    const Float4 loop = 0.0411643f * s1 + 0.02058215f * u + 0.02058215f * v + c.wGain * w;
    const Float4 y = ((drive - c.feedback * loop) * c.inputGain +
                      (w * c.lastStageGain + s3 + h) * c.inverseD3 - s4) *
                     c.tuning;
    const Float4 z = (((0.5f * v + t1) * c.inverseD2 + (s4 + y) * c.zGain) * 0.5f - s3) * c.tuning;
    const Float4 q = (((s1 + h) * c.inverseA1 + (s3 + z) * c.qGain) * 0.5f - s2) * c.tuning;
    const Float4 p = ((s2 + q) * 0.5f - s1) * c.tuning;
    const Float4 output = (s1 + p) * c.outputGain;
    s4 = flushToZero(2.0f * y + s4);
    s3 = flushToZero(2.0f * z + s3);
    s1 = flushToZero(2.0f * p + s1);
    s2 = flushToZero(2.0f * q + s2);
    return output;
}

}  // namespace korvane
