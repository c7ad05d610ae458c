#pragma once

// The "hoover" pitch dip's envelope: a short linear rise to 1 after each rise of the gate, then
// a linear fall to 0. It counts samples from the rise; releasing the gate does not stop it.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "dsp/lanes.h"

namespace korvane {

struct HooverEnvelope {
    std::int32_t count = 0;  // samples since the last rise, 0 before the first

    // attackLength in samples with its reciprocal; decayPerSample is the fall per sample.
    float step(bool gateRose, float attackLength, float inverseAttackLength,
               float decayPerSample) {
        if (gateRose)
            count = 1;
        else if (count > 0 && count < std::numeric_limits<std::int32_t>::max())
            ++count;
        const float c = static_cast<float>(count);
        return atLeast(
            std::min(c * inverseAttackLength, 1.0f - (c - attackLength) * decayPerSample), 0.0f);
    }
};

}  // namespace korvane
