#pragma once

// The delay's one-pole lowpass in trapezoidal form: y = G·(x - s) + s, s' = 2G·(x - s) + s,
// with G = T/(1 + T) and T = tan(π·fc/fs). Unity gain at 0 Hz, zero at fs/2.

#include <algorithm>
#include <cmath>

#include "dsp/flush.h"

namespace korvane {

struct ToneFilter {
    float state = 0.0f;

    // G for a cutoff in Hz, given π/fs. The tangent's argument is kept within [0, 1.5676547]
    // (just below π/2) so that G stays below 1 and the filter stable at any cutoff.
    static float coefficient(float cutoffHz, float piOverFs) {
        const float t = std::tan(std::max(std::min(cutoffHz * piOverFs, 1.5676547f), 0.0f));
        return t / (1.0f + t);
    }

    float step(float x, float g) {
        const float difference = x - state;
        const float y = flushToZero(g * difference + state);
        state = flushToZero(2.0f * g * difference + state);
        return y;
    }
};

}  // namespace korvane
