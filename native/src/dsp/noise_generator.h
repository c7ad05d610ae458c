#pragma once

// The voice's noise source: a linear congruential generator over a signed 32-bit state.

#include <cstdint>

#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

struct NoiseGenerator {
    std::int32_t state = 0;

    // The next value, n * 1103515245 + 12345 wrapping in 32 bits.
    std::int32_t step() {
        state = static_cast<std::int32_t>(static_cast<std::uint32_t>(state) * 1103515245u + 12345u);
        return state;
    }
};

// The generator's value as audio, in [-0.5, 0.5), for one value or four.
template <class I>
auto noiseAudio(I value) {
    return toFloat(value) * 2.3283064e-10f;
}
// The generator's value as a random LFO level, in [-1, 1).
inline float noiseRandomLevel(std::int32_t value) {
    return static_cast<float>(value) * 4.6566129e-10f;
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
