#pragma once

// Two detuned pulse oscillators with a slow width sweep. Each is the difference of a
// band-limited saw (a differentiated parabola) and the same saw delayed by a part of its period;
// the delays move with a 0.7 Hz sine so that the two duty cycles sweep between 0.1 and 0.9 in
// opposite directions. Oscillator A runs at 0.995 x pitch, B at 1.005 x.
//
// Each oscillator runs consecutive samples side by side in the lanes of a vector (its phase
// accumulation as a running sum, see BasicPhaseAccumulatorRun). A group's parabola steps are
// written into the delay line before its delayed reads; every read reaches at most 8192
// samples back, so it never meets the writes of the later samples of its group.

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "dsp/lanes.h"
#include "dsp/phase_accumulator.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

inline constexpr int kPulseLineLength = 16384;  // samples; a power of two
// The lowest oscillator frequency, Hz: its period fits the longest delay (8188 samples) at
// the highest working rate, 192000 Hz.
inline constexpr float kPulseFloorHz = 23.44895f;

// The two oscillators' delay lines, apart from the rest of their state so that a run of
// samples can keep that in registers.
struct PulseLines {
    std::array<float, kPulseLineLength> a{};
    std::array<float, kPulseLineLength> b{};
};

// The furthest back a delayed read reaches: the longest delay, 8191 samples, and one more for
// the interpolation.
inline constexpr int kPulseReadBack = 8192;

struct PulsePair {
    PhaseAccumulator phases[2];    // A, B
    float previousSquare[2] = {};  // x^2 of the previous sample
    int writeIndex = 0;            // into both lines
    // Samples that went unheard at one steady pitch, counted but not computed: the state above
    // is that from before them until catchUp.
    std::int64_t skippedFrames = 0;
    float skippedPitch = 0.0f;  // Hz

    // Whether frames samples at pitch[i] Hz can be skipped: an unchanging pitch that is also
    // that of the samples skipped so far.
    bool canSkip(const float* pitch, int frames) const {
        return pitch[0] == pitch[0] && isConstant(pitch, frames) &&
               (skippedFrames == 0 || pitch[0] == skippedPitch);
    }
    void skip(float pitch, int frames) {
        skippedPitch = pitch;
        skippedFrames += frames;
    }
    // Brings the state to where rendering the skipped samples would have left it: the phases
    // advanced over all of them and the last kPulseReadBack parabola steps, all that a delayed
    // read can still reach, written into the lines.
    void catchUp(float inverseRate, float rate, PulseLines& lines);

    // frames samples at pitch[i] Hz, writing into and reading from lines; sweep[i] is the
    // 0.7 Hz sweep m (about +-0.4). first is true when the first sample is the first after a
    // state reset; range tells what is known of the increments. Adds level[i] times the pulses,
    // spread by width[i], into left and right: width 0 keeps A on the left and B on the right,
    // width 1 sends their average to both. Without audible the oscillators and delay lines run
    // on but the pulses are neither read nor added (for a pulse level of 0).
    template <IncrementRange range, bool audible>
    void render(bool first, const float* pitch, const float* sweep, const float* level,
                const float* width, float inverseRate, float rate, PulseLines& lines, float* left,
                float* right, int frames);
};

template <IncrementRange range, bool audible>
void PulsePair::render(bool first, const float* pitch, const float* sweep, const float* level,
                       const float* width, float inverseRate, float rate, PulseLines& lines,
                       float* left, float* right, int frames) {
    constexpr std::int32_t kMask = kPulseLineLength - 1;
    constexpr float kFactor[2] = {0.995f, 1.005f};
    WidePhaseAccumulatorRun runs[2];
    WideLanes previous[2];  // the previous sample's x^2 in the last lane
    for (int osc = 0; osc < 2; ++osc) {
        if (first) phases[osc].start(0);
        runs[osc] = WidePhaseAccumulatorRun(phases[osc]);
        previous[osc] = allLanes<WideLanes>(previousSquare[osc]);
    }
    float* line[2] = {lines.a.data(), lines.b.data()};
    // A held note without pitch modulation keeps its pitch: then each oscillator's period and
    // step, and the running sums of a group's steps, are the same all through.
    const bool steady = isConstant(pitch, frames);
    struct SteadyStep {
        float period;
        PhaseStep step;
        UIntLanes<WideLanes> wholeSums, fractionSums;
    } steadySteps[2];
    if (steady) {
        for (int osc = 0; osc < 2; ++osc) {
            const float frequency = atLeast(kFactor[osc] * pitch[0], kPulseFloorHz);
            const PhaseStep step = splitIncrement<range>(frequency * inverseRate);
            steadySteps[osc] = {1.0f / frequency, step,
                                runningSum(UIntLanes<WideLanes>{} + std::uint32_t(step.whole)),
                                runningSum(UIntLanes<WideLanes>{} + std::uint32_t(step.fraction))};
        }
    }

    forEachFrameGroup(frames, [&]<class V>(int i) {
        constexpr int kLanes = kLaneCount<V>;
        const V p = loadLanes<V>(pitch + i);
        // The first sample after a state reset keeps the start phase, with no advance, and
        // its parabola step is 0.
        const bool starting = first && i == 0;
        const std::int32_t index = (writeIndex + i) & kMask;
        V parabolaStep[2];
        V period[2];  // seconds
        for (int osc = 0; osc < 2; ++osc) {
            const V frequency = atLeast(kFactor[osc] * p, kPulseFloorHz);
            period[osc] = steady ? allLanes<V>(steadySteps[osc].period) : 1.0f / frequency;
            // x = phase24 2^-23 - 1 ramps from -1 to 1 (phase24 the top 24 of the 30 bits);
            // the parabola step is (x^2 - previous x^2) / f.
            V square;
            V before;
            if constexpr (std::is_same_v<V, float>) {
                PhaseAccumulator accumulator = runs[osc].state();
                if (!starting)
                    accumulator.advance(steady ? steadySteps[osc].step
                                               : splitIncrement<range>(frequency * inverseRate));
                runs[osc] = WidePhaseAccumulatorRun(accumulator);
                const float ramp =
                    static_cast<float>(accumulator.phase >> 6) * 1.1920929e-7f - 1.0f;  // 2^-23
                square = ramp * ramp;
                before = lastLane(previous[osc]);
                previous[osc] = allLanes<WideLanes>(square);
            } else {
                UIntLanes<V> phase30;
                if (steady && !starting) {
                    phase30 = runs[osc].advanceBySums(steadySteps[osc].wholeSums,
                                                      steadySteps[osc].fractionSums);
                } else {
                    auto step = splitIncrement<range>(frequency * inverseRate);
                    if (starting) step.whole[0] = step.fraction[0] = 0;
                    phase30 = runs[osc].advance(step);
                }
                const V ramp = toFloat(IntLanes<V>(phase30 >> 6)) * 1.1920929e-7f - 1.0f;
                square = ramp * ramp;
                before = oneSampleEarlier(previous[osc], square);
                previous[osc] = square;
            }
            V stepValue = (square - before) * period[osc];
            if (starting) {
                if constexpr (std::is_same_v<V, float>)
                    stepValue = 0.0f;
                else
                    stepValue[0] = 0.0f;
            }
            parabolaStep[osc] = stepValue;
            if (index + kLanes <= kPulseLineLength) {
                storeLanes(line[osc] + index, stepValue);
            } else {
                for (int k = 0; k < kLanes; ++k)
                    line[osc][(index + k) & kMask] = lane(stepValue, k);
            }
        }
        if constexpr (audible) {
            const V m = loadLanes<V>(sweep + i);
            const V offset[2] = {0.5f - m, 0.5f + m};
            const IntLanes<V> position = laneNumbers<IntLanes<V>>() + index;
            V pulse[2];
            for (int osc = 0; osc < 2; ++osc) {
                const V delay = clampTo(offset[osc] * period[osc] * rate, 0.0f, 8191.0f);
                const auto delayWhole = truncToInt(delay);
                const V delayFraction = delay - toFloat(delayWhole);
                const auto read = position - delayWhole;
                const V delayed = (1.0f - delayFraction) * gather(line[osc], read & kMask) +
                                  delayFraction * gather(line[osc], (read - 1) & kMask);
                // fs/4 turns the differentiated parabola into a saw of amplitude about 1.
                pulse[osc] = rate * 0.25f * (parabolaStep[osc] - delayed);
            }
            const V halfWidth = 0.5f * loadLanes<V>(width + i);
            const V pulseLevel = loadLanes<V>(level + i);
            storeLanes(left + i,
                       loadLanes<V>(left + i) +
                           pulseLevel * ((1.0f - halfWidth) * pulse[0] + halfWidth * pulse[1]));
            storeLanes(right + i,
                       loadLanes<V>(right + i) +
                           pulseLevel * ((1.0f - halfWidth) * pulse[1] + halfWidth * pulse[0]));
        }
    });

    for (int osc = 0; osc < 2; ++osc) {
        phases[osc] = runs[osc].state();
        previousSquare[osc] = lastLane(previous[osc]);
    }
    writeIndex = (writeIndex + frames) & kMask;
}

inline void PulsePair::catchUp(float inverseRate, float rate, PulseLines& lines) {
    if (skippedFrames == 0) return;
    constexpr float kFactor[2] = {0.995f, 1.005f};
    // The samples before the last kPulseReadBack only advance the phases.
    const std::int64_t rendered = std::min<std::int64_t>(skippedFrames, kPulseReadBack);
    const std::int64_t passed = skippedFrames - rendered;
    for (int osc = 0; osc < 2; ++osc) {
        const float frequency = atLeast(kFactor[osc] * skippedPitch, kPulseFloorHz);
        phases[osc].advance(splitIncrement<IncrementRange::Any>(frequency * inverseRate),
                            static_cast<std::uint64_t>(passed));
        if (passed > 0) {
            const float ramp = static_cast<float>(phases[osc].phase >> 6) * 1.1920929e-7f - 1.0f;
            previousSquare[osc] = ramp * ramp;
        }
    }
    writeIndex = static_cast<int>((writeIndex + passed) & (kPulseLineLength - 1));
    // The rest as an unheard run of the same pitch.
    constexpr int kRun = 128;
    float pitch[kRun];
    std::fill(std::begin(pitch), std::end(pitch), skippedPitch);
    skippedFrames = 0;
    for (std::int64_t done = 0; done < rendered; done += kRun) {
        const int frames = static_cast<int>(std::min<std::int64_t>(kRun, rendered - done));
        render<IncrementRange::Any, false>(false, pitch, nullptr, nullptr, nullptr, inverseRate,
                                           rate, lines, nullptr, nullptr, frames);
    }
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
