#pragma once

// A sine oscillator from two coupled states: s1 -= k*s2, then s2 += k*s1. With
// k = 2*sin(pi*f/fs) it runs at f Hz with s2 of amplitude about 1 once kicked, and it keeps
// running smoothly when k changes from sample to sample (a glide, a pitch sweep).

#include "dsp/flush.h"

namespace korvane {

struct SineRecursion {
    float s1 = 0.0f;
    float s2 = 0.0f;

    // One sample; kick is 1 on the first sample after a state reset (it starts the
    // oscillation) and 0 afterwards. Returns s2.
    float step(float k, float kick) {
        s1 = flushToZero(s1 - k * s2);
        s2 = flushToZero(s2 + kick + k * s1);
        return s2;
    }
};

}  // namespace korvane
