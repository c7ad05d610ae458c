#pragma once

// Two detuned pulse oscillators with a slow width sweep. Each is the difference of a
// band-limited saw (a differentiated parabola) and the same saw delayed by a part of its period;
// the delays move with a 0.7 Hz sine so that the two duty cycles sweep between 0.1 and 0.9 in
// opposite directions. Oscillator A runs at 0.995 x pitch, B at 1.005 x.
//
// A run of samples goes in three passes, so that only the phase accumulation waits for the
// previous sample: the increments four samples at a time, the phases (A and B in two lanes),
// then the parabolas, delay lines and pulses four samples at a time. Every delayed read
// reaches at most 8192 samples back, so a sample's read never meets the writes of the later
// samples of its group of four.

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "dsp/lanes.h"
#include "dsp/phase_accumulator.h"

namespace korvane {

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

struct PulsePair {
    PhaseAccumulator4 phases;  // A in lane 0, B in lane 1
    Float4 previousSquare{};   // the same lanes
    int writeIndex = 0;        // into both lines

    // frames samples at pitch[i] Hz, writing into and reading from lines; sweep[i] is the
    // 0.7 Hz sweep m (about +-0.4). first is true when the first sample is the first after a
    // state reset; range tells what is known of the increments. Adds level[i] times the pulses,
    // spread by width[i], into left and right: width 0 keeps A on the left and B on the right,
    // width 1 sends their average to both. Without audible the oscillators and delay lines run
    // on but the pulses are neither read nor added (for a pulse level of 0).
    template <IncrementRange range, bool audible>
    void render(bool first, const float* pitch, const float* sweep, const float* level,
                const float* width, float inverseRate, float rate, PulseLines& lines,
                float* left, float* right, int frames);

private:
    static constexpr int kRunFrames = 32;

    template <IncrementRange range, bool audible>
    void renderRun(bool first, const float* pitch, const float* sweep, const float* level,
                   const float* width, float inverseRate, float rate, PulseLines& lines,
                   float* left, float* right, int frames);
};

// table[index], lane by lane.
inline float gather(const float* table, std::int32_t index) { return table[index]; }
inline Float4 gather(const float* table, Int4 index) {
    return Float4{table[index[0]], table[index[1]], table[index[2]], table[index[3]]};
}

template <IncrementRange range, bool audible>
void PulsePair::render(bool first, const float* pitch, const float* sweep, const float* level,
                       const float* width, float inverseRate, float rate, PulseLines& lines,
                       float* left, float* right, int frames) {
    for (int start = 0; start < frames; start += kRunFrames)
        renderRun<range, audible>(first && start == 0, pitch + start, sweep + start,
                                  level + start, width + start, inverseRate, rate, lines,
                                  left + start, right + start,
                                  std::min(kRunFrames, frames - start));
}

template <IncrementRange range, bool audible>
void PulsePair::renderRun(bool first, const float* pitch, const float* sweep,
                          const float* level, const float* width, float inverseRate, float rate,
                          PulseLines& lines, float* left, float* right, int frames) {
    constexpr std::int32_t kMask = kPulseLineLength - 1;
    float period[2][kRunFrames];  // seconds
    std::int32_t whole[kRunFrames][2];
    std::int32_t fraction[kRunFrames][2];
    forEachFrameGroup(frames, [&]<class V>(int i) {
        const V p = loadLanes<V>(pitch + i);
        const V frequency[2] = {atLeast(0.995f * p, kPulseFloorHz),
                                atLeast(1.005f * p, kPulseFloorHz)};
        for (int osc = 0; osc < 2; ++osc) {
            storeLanes(period[osc] + i, 1.0f / frequency[osc]);
            const auto step = splitIncrement<range>(frequency[osc] * inverseRate);
            for (int k = 0; k < static_cast<int>(sizeof(V) / sizeof(float)); ++k) {
                if constexpr (std::is_same_v<V, float>) {
                    whole[i][osc] = step.whole;
                    fraction[i][osc] = step.fraction;
                } else {
                    whole[i + k][osc] = step.whole[k];
                    fraction[i + k][osc] = step.fraction[k];
                }
            }
        }
    });

    // The phases' top 24 bits.
    std::int32_t phase24[2][kRunFrames];
    PhaseAccumulator4 accumulator = phases;
    for (int i = 0; i < frames; ++i) {
        if (first && i == 0)
            accumulator.start(UInt4{});
        else
            accumulator.advance({Int4{whole[i][0], whole[i][1], 0, 0},
                                 Int4{fraction[i][0], fraction[i][1], 0, 0}});
        const Int4 top = Int4(accumulator.phase >> 6);
        phase24[0][i] = top[0];
        phase24[1][i] = top[1];
    }
    phases = accumulator;

    // x = phase24 2^-23 - 1 ramps from -1 to 1; v = (x^2 - previous x^2) / f is written into
    // the line, 0 on the very first sample.
    float square[2][kRunFrames + 1];
    for (int osc = 0; osc < 2; ++osc) {
        square[osc][0] = previousSquare[osc];
        forEachFrameGroup(frames, [&]<class V>(int i) {
            const V ramp =
                toFloat(loadLanes<IntLanes<V>>(phase24[osc] + i)) * 1.1920929e-7f - 1.0f;
            storeLanes(square[osc] + i + 1, ramp * ramp);
        });
        previousSquare[osc] = square[osc][frames];
    }
    float* line[2] = {lines.a.data(), lines.b.data()};
    forEachFrameGroup(frames, [&]<class V>(int i) {
        constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(float));
        const std::int32_t index = (writeIndex + i) & kMask;
        V parabolaStep[2];
        for (int osc = 0; osc < 2; ++osc) {
            V step = (loadLanes<V>(square[osc] + i + 1) - loadLanes<V>(square[osc] + i)) *
                     loadLanes<V>(period[osc] + i);
            if (first && i == 0) {  // the marker: 0 on the first sample after a state reset
                if constexpr (std::is_same_v<V, float>)
                    step = 0.0f;
                else
                    step[0] = 0.0f;
            }
            parabolaStep[osc] = step;
            if (index + kLanes <= kPulseLineLength) {
                storeLanes(line[osc] + index, step);
            } else {
                for (int k = 0; k < kLanes; ++k) line[osc][(index + k) & kMask] = lane(step, k);
            }
        }
        if constexpr (audible) {
            const V m = loadLanes<V>(sweep + i);
            const V offset[2] = {0.5f - m, 0.5f + m};
            const IntLanes<V> position = (laneNumbers<IntLanes<V>>() + index);
            V pulse[2];
            for (int osc = 0; osc < 2; ++osc) {
                const V delay =
                    clampTo(offset[osc] * loadLanes<V>(period[osc] + i) * rate, 0.0f, 8191.0f);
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
            storeLanes(left + i, loadLanes<V>(left + i) +
                                     pulseLevel * ((1.0f - halfWidth) * pulse[0] +
                                                   halfWidth * pulse[1]));
            storeLanes(right + i, loadLanes<V>(right + i) +
                                      pulseLevel * ((1.0f - halfWidth) * pulse[1] +
                                                    halfWidth * pulse[0]));
        }
    });
    writeIndex = (writeIndex + frames) & kMask;
}

}  // namespace korvane
