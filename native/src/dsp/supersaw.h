#pragma once

// Seven detuned band-limited saws spread across the stereo field. The saws run in the lanes of
// two vectors (saws 1 to 4, then 5 to 7 and an unused lane with zero gain).

#include "dsp/lanes.h"
#include "dsp/phase_accumulator.h"

namespace korvane {

inline constexpr int kSupersawSaws = 7;

// Frequency factor of each saw: 1 + spread * detune.
inline const Float4 kSupersawSpread[2] = {{-0.11002313f, -0.06288439f, -0.019523559f, 0.0f},
                                          {0.019912209f, 0.06216538f, 0.10745242f, 0.0f}};
// Start phases in 2^-30 cycles (0, 0.14, 0.971, 0.214, 0.998, 0.691, 0.634 cycles), spread so
// that the saws never start in step.
inline const UInt4 kSupersawStartPhase[2] = {{0u, 150323855u, 1042603311u, 229780750u},
                                             {1071594340u, 741955600u, 680752316u, 0u}};


// Per-saw channel gains for a stereo width in [0, 1].
struct SupersawGains {
    Float4 left[2];
    Float4 right[2];
};

SupersawGains supersawGains(float width);

struct Supersaw {
    PhaseAccumulator4 phases[2];
    Float4 previousPhase[2]{};  // output phase of the previous sample, cycles

    // One sample at pitch Hz (any sign) with detune in [0, 1]; first is true on the first
    // sample after a state reset, when the saws take their start phases. Returns the sums of
    // the weighted saws, left in lane 0 and right in lane 1.
    Float4 step(bool first, float pitch, float inverseRate, float detune,
                const SupersawGains& gains);
};

inline Float4 Supersaw::step(bool first, float pitch, float inverseRate, float detune,
                      const SupersawGains& gains) {
    Float4 left{};
    Float4 right{};
    for (int half = 0; half < 2; ++half) {
        const Float4 increment = absolute((1.0f + kSupersawSpread[half] * detune) * pitch) * inverseRate;
        PhaseAccumulator4& accumulator = phases[half];
        if (first)
            accumulator.start(kSupersawStartPhase[half]);
        else
            accumulator.advance(increment);
        const Float4 phase = accumulator.output();
        // Where the phase wrapped during this sample, average the ideal saw over the sample
        // interval instead of jumping; the -increment removes the offset that leaves.
        const Float4 wrappedPhase =
            1.0f + phase * (1.0f - 1.0f / atLeast(increment, splat(1.1920929e-7f)));
        const Float4 smoothed = select(previousPhase[half] > phase, wrappedPhase, phase);
        const Float4 saw = 2.0f * smoothed - 1.0f - increment;
        previousPhase[half] = phase;
        left += saw * gains.left[half];
        right += saw * gains.right[half];
    }
    // Horizontal sums: lanes {left, right, left, right}.
    const Float4 pairs = __builtin_shuffle(left, right, Int4{0, 1, 4, 5}) +
                         __builtin_shuffle(left, right, Int4{2, 3, 6, 7});
    return __builtin_shuffle(pairs, Int4{0, 2, 0, 2}) + __builtin_shuffle(pairs, Int4{1, 3, 1, 3});
}

}  // namespace korvane
