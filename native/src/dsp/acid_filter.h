#pragma once

// The "acid" lowpass: a four-stage diode ladder solved without a unit delay in its feedback
// path (zero-delay feedback), driven through a soft-clipping input stage. Both channels run in
// lanes 0 and 1 of a vector with the same coefficients.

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
AcidCoefficients acidCoefficients(float R, float r, float nf);

struct AcidFilter {
    Float4 s1{}, s2{}, s3{}, s4{};

    Float4 step(Float4 x, const AcidCoefficients& c);
};

}  // namespace korvane
