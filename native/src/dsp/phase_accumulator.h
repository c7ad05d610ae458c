#pragma once

// The oscillators' phase: a 30-bit integer phase in 2^-30 cycles with a 24-bit fraction
// accumulator below it (2^-54 cycles), so slow and fast oscillators keep their pitch exactly
// over hours. Only the increment is computed in floating point.

#include <cmath>
#include <cstdint>

namespace korvane {

// An increment in the accumulator's integer units. Oscillators at a fixed rate (the chorus
// LFO) split their increment once instead of every sample.
struct PhaseStep {
    std::int32_t whole = 0;     // 2^-30 cycles, -2^29 … 2^29
    std::int32_t fraction = 0;  // 2^-54 cycles, 0 … 2^24 - 1

    // increment in cycles per sample (any sign and size; whole cycles drop out).
    static PhaseStep split(float increment) {
        const float r = increment - std::rint(increment);  // ties to even; |r| <= 0.5
        const float q = r * 1073741824.0f;                      // 2^30
        const float whole = std::floor(q);
        return {static_cast<std::int32_t>(whole),
                static_cast<std::int32_t>((q - whole) * 16777216.0f)};  // 2^24
    }
};

struct PhaseAccumulator {
    std::uint32_t phase = 0;    // 30 bits, 2^-30 cycles
    std::int32_t fraction = 0;  // 24 bits, 2^-54 cycles

    // First sample after a state reset: the phase starts where it is told, with no advance.
    void start(std::uint32_t startPhase) {
        phase = startPhase;
        fraction = 0;
    }

    void advance(PhaseStep step) {
        const std::int32_t sum = fraction + step.fraction;
        fraction = sum & 0xFFFFFF;
        const std::int32_t carry = sum >> 24;
        phase = (phase + std::uint32_t(carry) + std::uint32_t(step.whole)) & 0x3FFFFFFFu;
    }

    // One sample at increment cycles per sample.
    void advance(float increment) { advance(PhaseStep::split(increment)); }

    // The phase in cycles, in [0, 1), from its top 24 bits.
    float output() const { return float(phase >> 6) * 5.9604645e-8f; }  // 2^-24
};

}  // namespace korvane
