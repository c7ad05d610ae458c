#pragma once

// Two detuned pulse oscillators with a slow width sweep. Each is the difference of a
// band-limited saw (a differentiated parabola) and the same saw delayed by a part of its period;
// the delays move with a 0.7 Hz sine so that the two duty cycles sweep between 0.1 and 0.9 in
// opposite directions. The oscillators run in lanes 0 (A, 0.995 x pitch) and 1 (B, 1.005 x).

#include <array>

#include "dsp/flush.h"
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

inline Float4 PulsePair::step(bool first, float pitch, float inverseRate, float rate,
                       float widthSineCoefficient) {
    const Float4 frequency =
        atLeast(Float4{0.995f, 1.005f, 0.995f, 1.005f} * pitch, splat(kPulseFloorHz));
    if (first)
        phases.start(UInt4{});
    else
        phases.advance(frequency * inverseRate);
    const Float4 ramp = toFloat(Int4(phases.phase >> 6)) * 1.1920929e-7f - 1.0f;  // 2^-23
    const Float4 square = ramp * ramp;
    const Float4 marker = splat(first ? 0.0f : 1.0f);
    const Float4 parabolaStep = (square - previousSquare) * marker / frequency;
    previousSquare = square;
    lineA[writeIndex] = parabolaStep[0];
    lineB[writeIndex] = parabolaStep[1];

    const float sweep = 0.4f * widthSine.step(widthSineCoefficient, first ? 1.0f : 0.0f);
    const Float4 delay = clampTo(Float4{0.5f - sweep, 0.5f + sweep, 0.0f, 0.0f} / frequency * rate,
                                 Float4{}, splat(8191.0f));
    const Int4 whole = truncToInt(delay);
    const Float4 fraction = delay - toFloat(whole);
    const auto delayed = [&](const std::array<float, kPulseLineLength>& line, int lane) {
        const int read = writeIndex - whole[lane];
        return (1.0f - fraction[lane]) * line[read & (kPulseLineLength - 1)] +
               fraction[lane] * line[(read - 1) & (kPulseLineLength - 1)];
    };
    const Float4 pulses =
        parabolaStep - Float4{delayed(lineA, 0), delayed(lineB, 1), 0.0f, 0.0f};
    writeIndex = (writeIndex + 1) & (kPulseLineLength - 1);
    // fs/4 turns the differentiated parabola into a saw of amplitude about 1.
    return rate * 0.25f * pulses;
}

}  // namespace korvane
