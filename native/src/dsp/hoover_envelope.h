#pragma once

// The "hoover" pitch dip's envelope: a short linear rise to 1 after each rise of the gate, then
// a linear fall to 0. It counts samples from the rise; releasing the gate does not stop it.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

struct HooverEnvelope {
    std::int32_t count = 0;  // samples since the last rise, 0 before the first

    // frames samples, the gate rising on the first when gateRose: each sample's level into
    // levels. attackLength is in samples, with its reciprocal; decayPerSample is the fall per
    // sample.
    void render(bool gateRose, float attackLength, float inverseAttackLength, float decayPerSample,
                float* levels, int frames) {
        constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
        if (gateRose)
            count = 1;
        else if (count > 0 && count < kLimit)
            ++count;
        // The count goes on by one a sample. Floats count exactly to 2^24, far beyond the end of
        // the fall, after which every level is 0 however the count rounds.
        const float first = static_cast<float>(count);
        const float step = count > 0 ? 1.0f : 0.0f;
        forEachFrameGroup(frames, [&]<class V>(int i) {
            const V c = first + (laneNumbers<V>() + static_cast<float>(i)) * step;
            storeLanes(levels + i, atLeast(atMost(c * inverseAttackLength,
                                                  1.0f - (c - attackLength) * decayPerSample),
                                           0.0f));
        });
        if (count > 0)
            count = static_cast<std::int32_t>(std::min(count + std::int64_t{frames} - 1, kLimit));
    }
};

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
