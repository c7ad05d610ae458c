/*
 * Computes one sample of two detuned saws and their pulses in a single vector. Lanes 0 and 1
 * subtract a delayed copy of their own saw to make pulses, while lanes 2 and 3 run at the same two
 * frequencies with nothing subtracted and so return plain saws.
 */
#include "dsp/pulse_pair.h"

namespace korvane {

Float4 PulsePair::step(bool first, float pitch, float inverseRate, float rate,
                       float widthSineCoefficient) {
    const Float4 frequency =
        atLeast(Float4{0.995f, 1.005f, 0.995f, 1.005f} * pitch, splat(kPulseFloorHz));
    if (first)
        phases.start(UInt4{});
    else
        phases.advance(frequency * inverseRate);
    const Float4 ramp = toFloat(Int4(phases.phase >> 6)) * 1.1920929e-7f - 1.0f;  // 2^-23
    const Float4 square = ramp * ramp;
    // On the first sample previousSquare holds no value from this run, so a zero marker suppresses
    // the jump it would cause.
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
        // A negative index wraps through the mask, as -1 becomes 16383; the current step is
        // already stored, so a delay of 0 reads it.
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
