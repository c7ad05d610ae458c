#pragma once

// One half of the plate reverb's figure-eight tank: an allpass, a delay, a damping lowpass, a
// decay allpass and a second delay whose output, scaled by the size, becomes the half's tap.
// The two halves feed each other's inputs; delays are in samples at any rate.

#include <cstdint>

#include "dsp/allpass.h"
#include "dsp/delay_line.h"
#include "dsp/flush.h"

namespace korvane {

template <std::uint32_t AllpassDelay, std::uint32_t TankDelay, std::uint32_t DecayDelay,
          std::uint32_t OutputDelay>
struct TankHalf {
    TankAllpass<AllpassDelay, -7, 10> allpass;
    FixedDelay<TankDelay> tankDelay;
    float damped = 0.0f;  // one-pole lowpass state
    TankAllpass<DecayDelay, 1, 2> decay;
    FixedDelay<OutputDelay> outputDelay;

    // u is the other half's previous tap, e the diffused input, size the loop gain per pass,
    // damp the lowpass pole (0 none … 1 frozen). Returns the new tap.
    float step(float u, float e, float size, float damp, float oneMinusDamp, std::uint32_t index) {
        const float delayed = tankDelay.step(allpass.step(u, index), index);
        damped = flushToZero(oneMinusDamp * delayed + damp * damped);
        const float decayed = decay.step(size * damped, index);
        return flushToZero(size * outputDelay.step(decayed, index) + e);
    }
};

}  // namespace korvane
