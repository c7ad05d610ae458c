#pragma once

// The oscillators' phase: a 30-bit integer phase in 2^-30 cycles with a 24-bit fraction
// accumulator below it (2^-54 cycles), so slow and fast oscillators keep their pitch exactly
// over hours. Only the increment is computed in floating point.
//
// Written once for one oscillator (PhaseAccumulator) and for four oscillators in the lanes of a
// vector (PhaseAccumulator4); both give the same bits.

#include <cmath>
#include <cstdint>

#include "dsp/lanes.h"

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

template <class Float, class Int, class UInt>
struct BasicPhaseAccumulator {
    UInt phase{};     // 30 bits, 2^-30 cycles
    Int fraction{};   // 24 bits, 2^-54 cycles

    // First sample after a state reset: the phase starts where it is told, with no advance.
    void start(UInt startPhase) {
        phase = startPhase;
        fraction = Int{};
    }

    // One sample at increment cycles per sample (any sign and size, but finite; whole cycles
    // drop out).
    void advance(Float increment) {
        const Float r = increment - roundHalfEven(increment);  // ties to even; |r| <= 0.5
        const Float q = r * 1073741824.0f;                      // 2^30
        const Int whole = floorToInt(q);
        const Int fractionStep = truncToInt((q - toFloat(whole)) * 16777216.0f);  // 2^24
        const Int sum = fraction + fractionStep;
        fraction = sum & 0xFFFFFF;
        const Int carry = sum >> 24;
        phase = (phase + UInt(carry) + UInt(whole)) & 0x3FFFFFFFu;
    }

    // One sample at an increment split beforehand (single oscillators only).
    void advance(PhaseStep step) {
        const Int sum = fraction + step.fraction;
        fraction = sum & 0xFFFFFF;
        const Int carry = sum >> 24;
        phase = (phase + UInt(carry) + UInt(step.whole)) & 0x3FFFFFFFu;
    }

    // The phase in cycles, in [0, 1), from its top 24 bits.
    Float output() const { return toFloat(Int(phase >> 6)) * 5.9604645e-8f; }  // 2^-24
};

using PhaseAccumulator = BasicPhaseAccumulator<float, std::int32_t, std::uint32_t>;
using PhaseAccumulator4 = BasicPhaseAccumulator<Float4, Int4, UInt4>;

}  // namespace korvane
