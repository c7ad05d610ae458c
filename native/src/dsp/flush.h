#pragma once

#include <cmath>

#include "dsp/lanes.h"

namespace korvane {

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
