#pragma once

// Two detuned pulse oscillators with a slow width sweep. Each is the difference of a
// band-limited saw (a differentiated parabola) and the same saw delayed by a part of its period;
// the delays move with a 0.7 Hz sine so that the two duty cycles sweep between 0.1 and 0.9 in
// opposite directions. The oscillators run in lanes 0 (A, 0.995 x pitch) and 1 (B, 1.005 x).

#include <array>

#include "dsp/lanes.h"
#include "dsp/phase_accumulator.h"
#include "dsp/sine_recursion.h"

namespace korvane {

inline constexpr int kPulseLineLength = 16384;  // samples; a power of two
// The lowest oscillator frequency, Hz: its period fits the longest delay (8188 samples) at
// the highest working rate, 192000 Hz.
inline constexpr float kPulseFloorHz = 23.44895f;

struct PulsePair {
    PhaseAccumulator4 phases;
    Float4 previousSquare{};
    SineRecursion widthSine;
    int writeIndex = 0;
    std::array<float, kPulseLineLength> lineA{};
    std::array<float, kPulseLineLength> lineB{};

    // One sample at pitch Hz. first is true on the first sample after a state reset;
    // widthSineCoefficient is 2 sin(0.7 pi / fs). Returns the pulses A and B in lanes 0 and 1,
    // scaled to an amplitude of about 1.
    Float4 step(bool first, float pitch, float inverseRate, float rate,
                float widthSineCoefficient);
};

}  // namespace korvane
