#pragma once

#include <cmath>

#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

// Recursive state (filter, smoother and envelope states, stored feedback) is flushed to zero at
// or below the smallest normal float, so decaying tails never turn into slow subnormal numbers.
inline float flushToZero(float x) { return std::fabs(x) <= 1.1754944e-38f ? 0.0f : x; }
template <FloatLanes F>
F flushToZero(F x) {
    return keepLanes(x, absolute(x) > 1.1754944e-38f);
}

// The lanes that flushToZero would change: those at or below the smallest normal float other
// than +0.
inline Int4 changedByFlush(Float4 x) { return ~(absolute(x) > 1.1754944e-38f) & (bitsOf(x) != 0); }

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
