#include "dsp/acid_filter.h"

#include "dsp/flush.h"

namespace korvane {

AcidCoefficients acidCoefficients(float R, float r, float nf) {
    const float nf2 = nf * nf;
    const float nf4 = nf2 * nf2;
    const float nf10 = nf4 * nf4 * nf2;
    const float k = (18.0f * r + 0.29289323f) * (17.0f - 9.7f * nf10);  // 1 - 1/sqrt(2)

    const Float4 rr = splat(R);
    const Float4 inverseA1 = 1.0f / (1.0f + rr);
    const Float4 tuning = rr * inverseA1;
    const Float4 d2 = (1.0f - 0.25f * tuning) * rr + 1.0f;
    const Float4 inverseD2 = 1.0f / d2;
    const Float4 uGain = rr * inverseD2;
    const Float4 d3 = (1.0f - 0.25f * uGain) * rr + 1.0f;
    const Float4 inverseD3 = 1.0f / d3;
    const Float4 vGain = rr * inverseD3;
    const Float4 d4 = (1.0f - 0.5f * vGain) * rr + 1.0f;
    const Float4 inverseD4 = 1.0f / d4;
    const Float4 r2 = rr * rr;
    const Float4 e = 0.5f * r2 * inverseD4 * inverseD3 + 1.0f;
    const Float4 f = 0.0051455377f * k * r2 * r2 * inverseA1 * inverseD2 * inverseD3 * inverseD4 + 1.0f;
    return AcidCoefficients{
        tuning,
        inverseA1,
        inverseD2,
        inverseD3,
        uGain,
        vGain,
        0.0051455377f * r2 * rr * inverseD4 * inverseD3 * inverseD2,
        k * inverseA1,
        e / f,
        0.5f * rr * inverseD4,
        0.25f * r2 * inverseD3 * inverseD2 + 1.0f,
        0.25f * r2 * inverseD2 * inverseA1 + 1.0f,
        splat(1.4f * (1.0f + 2.0f * r)),
    };
}

Float4 AcidFilter::step(Float4 x, const AcidCoefficients& c) {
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
