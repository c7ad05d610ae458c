#pragma once

// The voice's noise source: a linear congruential generator over a signed 32-bit state.

#include <cstdint>
#include <cstring>

#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

struct NoiseGenerator {
    static constexpr std::uint32_t kMultiplier = 1103515245u;
    static constexpr std::uint32_t kIncrement = 12345u;

    std::int32_t state = 0;

    // The next value, n * 1103515245 + 12345 wrapping in 32 bits.
    std::int32_t step() {
        state =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(state) * kMultiplier + kIncrement);
        return state;
    }

    // The next frames values, four at a time: k steps at once multiply by the multiplier to the
    // k and add the k-step increment, exactly, as every product wraps in 32 bits.
    void render(std::int32_t* out, int frames) {
        struct Jumps {
            std::uint32_t multiplier[4], increment[4];
        };
        static constexpr Jumps kJumps = [] {
            Jumps j{};
            std::uint32_t m = 1, c = 0;
            for (int k = 0; k < 4; ++k) {
                m *= kMultiplier;
                c = c * kMultiplier + kIncrement;
                j.multiplier[k] = m;
                j.increment[k] = c;
            }
            return j;
        }();
        UInt4 multiplier, increment;
        std::memcpy(&multiplier, kJumps.multiplier, sizeof multiplier);
        std::memcpy(&increment, kJumps.increment, sizeof increment);
        int i = 0;
        for (; i + 4 <= frames; i += 4) {
            const UInt4 values = multiplier * static_cast<std::uint32_t>(state) + increment;
            std::memcpy(out + i, &values, sizeof values);
            state = static_cast<std::int32_t>(values[3]);
        }
        for (; i < frames; ++i) out[i] = step();
    }
};

// The generator's value as audio, in [-0.5, 0.5), for one value or a vector's lanes.
template <class I>
auto noiseAudio(I value) {
    return toFloat(value) * 2.3283064e-10f;
}
// The generator's value as a random LFO level, in [-1, 1), for one value or a vector's lanes.
template <class I>
auto noiseRandomLevel(I value) {
    return toFloat(value) * 4.6566129e-10f;
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
