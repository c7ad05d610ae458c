#pragma once

#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

// The rate a block is usable at from construction, until the engine initializes it with the
// host's rate.
inline constexpr int kDefaultSampleRate = 48000;  // Hz

// The rate every rate-dependent constant of a block is computed from: the host's rate as a
// float, limited to [50, 192000] Hz (the blocks' delay lines and filters are sized for that).
inline float workingRate(int sampleRate) {
    const float rate = static_cast<float>(sampleRate);
    return rate < 50.0f ? 50.0f : (rate > 192000.0f ? 192000.0f : rate);
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
