#pragma once

// The four-pole ladder lowpass: two second-order sections in series, each the bilinear
// transform (prewarp g) of 1/(s^2 + P s + Q), together 1/((1 + s)^4 + (1.4141995 r)^4). Each
// section runs as a normalized lattice, which stays well behaved while the cutoff moves every
// sample. Both channels run in lanes 0 and 1 of a vector with the same coefficients.

#include "dsp/flush.h"
#include "dsp/lanes.h"

namespace korvane {

// One section's coefficients, the same value in every lane.
struct LadderSectionCoefficients {
    Float4 c1, c2;  // lattice gains
    Float4 k1, k2;  // reflection coefficients
    Float4 outputGain, b1Gain, f0Gain;
};

struct LadderCoefficients {
    LadderSectionCoefficients sections[2];
};

// For prewarp g = tan(pi fc / fs) and resonance r in [0, 0.98].
LadderCoefficients ladderCoefficients(float g, float r);

struct LadderSection {
    Float4 s1{};
    Float4 s2{};

    Float4 step(Float4 x, const LadderSectionCoefficients& c);
};

struct LadderFilter {
    LadderSection sections[2];

    Float4 step(Float4 x, const LadderCoefficients& c) {
        return sections[1].step(sections[0].step(x, c.sections[0]), c.sections[1]);
    }
};

inline Float4 LadderSection::step(Float4 x, const LadderSectionCoefficients& c) {
    const Float4 f1 = c.c2 * x - c.k2 * s2;
    const Float4 f0 = c.c1 * f1 - c.k1 * s1;
    const Float4 b1 = c.c1 * s1 + c.k1 * f1;
    const Float4 y = c.outputGain * ((c.c2 * s2 + c.k2 * x) + b1 * c.b1Gain + f0 * c.f0Gain);
    s1 = flushToZero(f0);
    s2 = flushToZero(b1);
    return y;
}

}  // namespace korvane
