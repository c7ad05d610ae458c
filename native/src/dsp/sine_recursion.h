#pragma once

// A sine oscillator from two coupled states: s1 -= k*s2, then s2 += k*s1. With
// k = 2*sin(pi*f/fs) it runs at f Hz with s2 of amplitude about 1 once kicked, and it keeps
// running smoothly when k changes from sample to sample (a glide, a pitch sweep). Written for
// one oscillator or several in lanes.

#include <cmath>

#include "dsp/flush.h"
#include "dsp/lanes.h"

namespace korvane {

template <class F>
struct BasicSineRecursion {
    F s1{};
    F s2{};

    // One sample; kick is 1 on the first sample after a state reset (it starts the
    // oscillation) and 0 afterwards. Returns s2.
    F step(F k, F kick) {
        s1 = flushToZero(s1 - k * s2);
        s2 = flushToZero(s2 + kick + k * s1);
        return s2;
    }
};

// A sudden change of the coefficient, from one sample to the next, would scale the oscillation
// by a factor that depends on where in its cycle it is: the recursion keeps
// q = s1^2 + s2^2 - k s1 s2 unchanged, and s2 swings up to sqrt(q / (1 - k^2 / 4)). Rescales
// the states s1, s2 of one oscillator, about to step with the coefficient `to` after `from`,
// so that its swing stays what it was. Both coefficients lie in [-sqrt(3), sqrt(3)].
inline void keepSwing(float& s1, float& s2, float from, float to) {
    const float cross = s1 * s2;
    const float squares = s1 * s1 + s2 * s2;
    const float before = (squares - from * cross) * (1.0f - 0.25f * to * to);
    const float after = (squares - to * cross) * (1.0f - 0.25f * from * from);
    if (!(after > 0.0f)) return;  // no oscillation to keep
    const float scale = std::sqrt(before / after);
    s1 = flushToZero(s1 * scale);
    s2 = flushToZero(s2 * scale);
}

using SineRecursion = BasicSineRecursion<float>;
using SineRecursion4 = BasicSineRecursion<Float4>;

}  // namespace korvane
