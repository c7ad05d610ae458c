#pragma once

#include <cmath>
#include <limits>

#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

// x, or 0 when x is subnormal: for samples that leave the engine (hosts must never receive a
// subnormal, and other plug-ins may slow down on them). Every normal value passes unchanged.
inline float flushSubnormal(float x) {
    return std::fabs(x) < std::numeric_limits<float>::min() ? 0.0f : x;
}
template <FloatLanes F>
F flushSubnormal(F x) {
    return keepLanes(x, absolute(x) >= std::numeric_limits<float>::min());
}

// x when it is a normal number, else 0 (subnormal, infinite or not a number): for input a block
// takes in, which would otherwise stay in its state.
inline float normalOrZero(float x) {
    const float magnitude = std::fabs(x);
    return magnitude >= std::numeric_limits<float>::min() &&
                   magnitude <= std::numeric_limits<float>::max()
               ? x
               : 0.0f;
}
template <FloatLanes F>
F normalOrZero(F x) {
    const F magnitude = absolute(x);
    return keepLanes(x, (magnitude >= std::numeric_limits<float>::min()) &
                            (magnitude <= std::numeric_limits<float>::max()));
}

// Recursive state (filter, smoother and envelope states, stored feedback) is flushed to zero at
// or below the smallest normal float, so decaying tails never turn into slow subnormal numbers.
inline float flushToZero(float x) { return std::fabs(x) <= 1.1754944e-38f ? 0.0f : x; }
template <FloatLanes F>
F flushToZero(F x) {
    return keepLanes(x, absolute(x) > 1.1754944e-38f);
}

// The same, and also to zero when the magnitude reaches limit or is not a number: for a state
// that can never reach limit in normal use, so that one driven out of range (by input that is
// not a number, or by coefficients switched faster than any control moves) starts afresh
// instead of staying there. Costs one operation more than flushToZero.
template <FloatLanes F>
F flushToZeroOutside(F x, float limit) {
    const F magnitude = absolute(x);
    return keepLanes(x, (magnitude > 1.1754944e-38f) & (magnitude < limit));
}

// The lanes that flushToZero would change: those at or below the smallest normal float other
// than +0.
inline Int4 changedByFlush(Float4 x) { return ~(absolute(x) > 1.1754944e-38f) & (bitsOf(x) != 0); }

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
