#pragma once

// Zone values made safe for the formulas. A zone far outside its range (host garbage, never a
// musician's setting) is limited so that no product of controls and states overflows and every
// recursive state stays finite; not-a-number counts as 0. In-range values pass unchanged.

#include <algorithm>
#include <cmath>

#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

inline float limitZone(float x, float lo, float hi) {
    return std::isnan(x) ? 0.0f : std::clamp(x, lo, hi);
}

// Far beyond every control's range.
inline constexpr float kZoneMagnitudeLimit = 1e6f;

inline float limitZoneMagnitude(float x) {
    return limitZone(x, -kZoneMagnitudeLimit, kZoneMagnitudeLimit);
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
