#pragma once

#include <cmath>
#include <limits>

#include "dsp/lanes.h"

namespace korvane {

// x, or 0 when x is subnormal: for samples that leave the engine (hosts must never receive a
// subnormal, and other plug-ins may slow down on them). Every normal value passes unchanged.
inline float flushSubnormal(float x) {
    return std::fabs(x) < std::numeric_limits<float>::min() ? 0.0f : x;
}
inline Float4 flushSubnormal(Float4 x) {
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
inline Float4 normalOrZero(Float4 x) {
    const Float4 magnitude = absolute(x);
    return keepLanes(x, (magnitude >= std::numeric_limits<float>::min()) &
                            (magnitude <= std::numeric_limits<float>::max()));
}

// Recursive state (filter, smoother and envelope states, stored feedback) is flushed to zero at
// or below the smallest normal float, so decaying tails never turn into slow subnormal numbers.
inline float flushToZero(float x) { return std::fabs(x) <= 1.1754944e-38f ? 0.0f : x; }
inline Float4 flushToZero(Float4 x) { return keepLanes(x, absolute(x) > 1.1754944e-38f); }

// The same, and also to zero when the magnitude reaches limit or is not a number: for a state
// that can never reach limit in normal use, so that one driven out of range (by input that is
// not a number, or by coefficients switched faster than any control moves) starts afresh
// instead of staying there. Costs one operation more than flushToZero.
inline Float4 flushToZeroOutside(Float4 x, float limit) {
    const Float4 magnitude = absolute(x);
    return keepLanes(x, (magnitude > 1.1754944e-38f) & (magnitude < limit));
}

}  // namespace korvane
