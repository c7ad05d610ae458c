#pragma once

// Schroeder allpass sections of the plate reverb: v = u - g·vd into the line and y = g·v + vd
// out, vd being the line's value Delay samples before. A negative gain gives the tank's
// opposite sign convention (v = u + |g|·vd, y = -|g|·v + vd).

#include <bit>
#include <cstdint>

#include "dsp/delay_line.h"
#include "dsp/flush.h"

namespace korvane {

// Which terms are flushed to zero: the delayed value always (it is recursive state); the
// forward term g·v only in the tank, where it feeds the figure-eight loop.
enum class AllpassFlush { Delayed, DelayedAndForward };

// The gain g is the ratio GainNumerator / GainDenominator (a float template argument is
// not taken by every compiler we build with).
template <std::uint32_t Delay, int GainNumerator, int GainDenominator, AllpassFlush Flush>
struct Allpass {
    static constexpr float Gain = float(GainNumerator) / float(GainDenominator);
    DelayLine<std::bit_ceil(Delay + 1)> line;

    float step(float u, std::uint32_t index) {
        const float delayed = flushToZero(line.read(index, Delay));
        const float v = u - Gain * delayed;
        line.write(index, v);
        const float forward = Gain * v;
        return (Flush == AllpassFlush::Delayed ? forward : flushToZero(forward)) + delayed;
    }
};

// The input diffusers in front of the tank.
template <std::uint32_t Delay, int GainNumerator, int GainDenominator>
using DiffuserAllpass = Allpass<Delay, GainNumerator, GainDenominator, AllpassFlush::Delayed>;

// The allpasses inside the tank: the -0.7 one at the head of each half and the 0.5 decay ones.
template <std::uint32_t Delay, int GainNumerator, int GainDenominator>
using TankAllpass =
    Allpass<Delay, GainNumerator, GainDenominator, AllpassFlush::DelayedAndForward>;

}  // namespace korvane
