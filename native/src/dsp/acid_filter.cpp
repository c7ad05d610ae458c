/*
 * Spreads one tangent R, resonance r and normalized cutoff nf over all lanes as the ladder's
 * coefficients, with R used as passed, not capped by acidTangentLimit.
 */
#include "dsp/acid_filter.h"

#include "dsp/flush.h"

namespace korvane {

void computeAcidCoefficients(AcidCoefficients& c, float R, float r, float nf) {
    const float nf2 = nf * nf;
    const float nf4 = nf2 * nf2;
    const float nf10 = nf4 * nf4 * nf2;
    // The tenth power bends k down mainly near the top cutoff: at r = 0.98, k is about 305 for nf
    // = 0 and 177 for nf = 0.97.
    const float k = (18.0f * r + 0.29289323f) * (17.0f - 9.7f * nf10);  // 1 - 1/sqrt(2)

    const Float4 rr = splat(R);
    const Float4 r2 = rr * rr;
    c.inverseA1 = 1.0f / (1.0f + rr);
    c.tuning = rr * c.inverseA1;
    // Each denominator takes the previous stage's gain, which fixes the order: R = 1 gives tuning
    // 0.5, d2 = 1.875, uGain 0.533, d3 = 1.867.
    const Float4 d2 = (1.0f - 0.25f * c.tuning) * rr + 1.0f;
    c.inverseD2 = 1.0f / d2;
    c.uGain = rr * c.inverseD2;
    const Float4 d3 = (1.0f - 0.25f * c.uGain) * rr + 1.0f;
    c.inverseD3 = 1.0f / d3;
    c.vGain = rr * c.inverseD3;
    const Float4 d4 = (1.0f - 0.5f * c.vGain) * rr + 1.0f;
    const Float4 inverseD4 = 1.0f / d4;
    const Float4 e = 0.5f * r2 * inverseD4 * c.inverseD3 + 1.0f;
    const Float4 f =
        0.0051455377f * k * r2 * r2 * c.inverseA1 * c.inverseD2 * c.inverseD3 * inverseD4 + 1.0f;
    c.wGain = 0.0051455377f * r2 * rr * inverseD4 * c.inverseD3 * c.inverseD2;
    c.feedback = k * c.inverseA1;
    c.inputGain = e / f;
    c.lastStageGain = 0.5f * rr * inverseD4;
    c.zGain = 0.25f * r2 * c.inverseD3 * c.inverseD2 + 1.0f;
    c.qGain = 0.25f * r2 * c.inverseD2 * c.inverseA1 + 1.0f;
    c.outputGain = splat(1.4f * (1.0f + 2.0f * r));
}

}  // namespace korvane
