#pragma once

// Seven detuned band-limited saws spread across the stereo field. Each saw runs four
// consecutive samples at a time in the lanes of a vector (its phase accumulation as a running
// sum, see PhaseAccumulatorRun), so nothing waits for the previous sample but the carried
// phase, and each sample has its own stereo gains (the width may move every sample).

#include <algorithm>
#include <type_traits>

#include "dsp/lanes.h"
#include "dsp/phase_accumulator.h"

namespace korvane {

inline constexpr int kSupersawSaws = 7;

// Frequency factor of each saw: 1 + spread * detune.
inline constexpr float kSupersawSpread[kSupersawSaws] = {
    -0.11002313f, -0.06288439f, -0.019523559f, 0.0f, 0.019912209f, 0.06216538f, 0.10745242f};
// Start phases in 2^-30 cycles (0, 0.14, 0.971, 0.214, 0.998, 0.691, 0.634 cycles), spread so
// that the saws never start in step.
inline constexpr std::uint32_t kSupersawStartPhase[kSupersawSaws] = {
    0u, 150323855u, 1042603311u, 229780750u, 1071594340u, 741955600u, 680752316u};
// The largest factor, 1 + 0.10745242 at full detune.
inline constexpr float kSupersawMaxFactor = 1.10745242f;

// The gain on the left of a saw at pan position p in [-1, 1], sqrt((1 - p) / 2); on the right
// it is the gain of -p. The centre saw has kSupersawCentreGain in both channels.
template <class V>
V supersawLeftGain(V position) {
    return squareRoot((1.0f - position) * 0.5f);
}
inline constexpr float kSupersawCentreGain = 0.70710677f;

struct Supersaw {
    PhaseAccumulator phases[kSupersawSaws];
    float previousPhase[kSupersawSaws] = {};  // output phase of the previous sample, cycles

    // frames samples at pitch[i] Hz (any sign) with detune[i] and width[i] in [0, 1]; first
    // is true when the first sample is the first after a state reset, when the saws take their
    // start phases. range tells what is known of the saws' increments. Writes
    // 0.25 level[i] times the sums of the weighted saws into left and right.
    template <IncrementRange range>
    void render(bool first, const float* pitch, const float* detune, const float* width,
                const float* level, float inverseRate, float* left, float* right, int frames);
};

template <IncrementRange range>
void Supersaw::render(bool first, const float* pitch, const float* detune, const float* width,
                      const float* level, float inverseRate, float* left, float* right,
                      int frames) {
    PhaseAccumulatorRun runs[kSupersawSaws];
    Float4 previous[kSupersawSaws];  // the previous sample's phase in lane 3
    for (int k = 0; k < kSupersawSaws; ++k) {
        if (first) phases[k].start(kSupersawStartPhase[k]);
        runs[k] = PhaseAccumulatorRun(phases[k]);
        previous[k] = splat(previousPhase[k]);
    }
    // A held note without pitch modulation keeps its pitch and detune: then each saw's
    // increment, and the running sums of four of its steps, are the same all through.
    bool steady = true;
    for (int i = 1; i < frames; ++i)
        steady = steady && pitch[i] == pitch[0] && detune[i] == detune[0];
    struct SteadyStep {
        float increment;
        PhaseStep step;
        UInt4 wholeSums, fractionSums;
    } steadySteps[kSupersawSaws];
    if (steady) {
        for (int k = 0; k < kSupersawSaws; ++k) {
            const float increment =
                absolute((1.0f + detune[0] * kSupersawSpread[k]) * pitch[0]) * inverseRate;
            const PhaseStep step = splitIncrement<range>(increment);
            steadySteps[k] = {increment, step, runningSum(UInt4{} + std::uint32_t(step.whole)),
                              runningSum(UInt4{} + std::uint32_t(step.fraction))};
        }
    }

    forEachFrameGroup(frames, [&]<class V>(int i) {
        const V p = loadLanes<V>(pitch + i);
        const V d = loadLanes<V>(detune + i);
        // The first sample after a state reset keeps the start phase, with no advance.
        const bool starting = first && i == 0;
        V saw[kSupersawSaws];
        for (int k = 0; k < kSupersawSaws; ++k) {
            const V increment = steady
                                    ? allLanes<V>(steadySteps[k].increment)
                                    : absolute((1.0f + d * kSupersawSpread[k]) * p) * inverseRate;
            V phase;
            V before;
            if constexpr (std::is_same_v<V, float>) {
                PhaseAccumulator accumulator = runs[k].state();
                if (!starting)
                    accumulator.advance(steady ? steadySteps[k].step
                                               : splitIncrement<range>(increment));
                runs[k] = PhaseAccumulatorRun(accumulator);
                phase = accumulator.output();
                before = previous[k][3];
                previous[k] = splat(phase);
            } else {
                UInt4 phase30;
                if (steady && !starting) {
                    phase30 = runs[k].advanceBySums(steadySteps[k].wholeSums,
                                                    steadySteps[k].fractionSums);
                } else {
                    PhaseStep4 step = splitIncrement<range>(increment);
                    if (starting) step.whole[0] = step.fraction[0] = 0;
                    phase30 = runs[k].advance(step);
                }
                phase = toFloat(Int4(phase30 >> 6)) * 5.9604645e-8f;  // 2^-24
                before = lastThenFirstThree(previous[k], phase);
                previous[k] = phase;
            }
            // Where the phase wrapped during the sample (a few samples in a hundred), average
            // the ideal saw over the sample interval instead of jumping; the -increment
            // removes the offset that leaves.
            const auto wrapped = before > phase;
            V smoothed = phase;
            if (anyLane(wrapped))
                smoothed =
                    select(wrapped,
                           1.0f + phase * (1.0f - 1.0f / atLeast(increment, 1.1920929e-7f)), phase);
            saw[k] = 2.0f * smoothed - 1.0f - increment;
            // A saw whose phase passes a whole cycle or more in one sample is far above half
            // the rate, where a band-limited saw has nothing left: it is silent (its offset,
            // -increment, would otherwise grow with the pitch).
            if constexpr (range == IncrementRange::Any)
                saw[k] = select(increment < 1.0f, saw[k], allLanes<V>(0.0f));
        }

        // The saws sit at pan positions -w, +0.66w, -0.33w, centre, +0.33w, -0.66w, +w.
        const V w = loadLanes<V>(width + i);
        const V w66 = 0.66f * w;
        const V w33 = 0.33f * w;
        const auto gain = [](V position) { return supersawLeftGain(position); };
        const V centre = allLanes<V>(kSupersawCentreGain);
        // Summed in pairs: saws 1 and 5, 3 and 7, then 2 and 6, 4.
        const auto sum = [&](V g1, V g2, V g3, V g5, V g6, V g7) {
            return (saw[0] * g1 + saw[4] * g5 + (saw[2] * g3 + saw[6] * g7)) +
                   (saw[1] * g2 + saw[5] * g6 + saw[3] * centre);
        };
        const V scale = 0.25f * loadLanes<V>(level + i);
        storeLanes(left + i,
                   scale * sum(gain(-w), gain(w66), gain(-w33), gain(w33), gain(-w66), gain(w)));
        storeLanes(right + i,
                   scale * sum(gain(w), gain(-w66), gain(w33), gain(-w33), gain(w66), gain(-w)));
    });

    for (int k = 0; k < kSupersawSaws; ++k) {
        phases[k] = runs[k].state();
        previousPhase[k] = previous[k][3];
    }
}

}  // namespace korvane
