#include "dsp/supersaw.h"

#include <cmath>

namespace korvane {

namespace {

// Frequency factor of each saw: 1 + spread * detune.
const Float4 kSpread[2] = {{-0.11002313f, -0.06288439f, -0.019523559f, 0.0f},
                           {0.019912209f, 0.06216538f, 0.10745242f, 0.0f}};
// Start phases in 2^-30 cycles (0, 0.14, 0.971, 0.214, 0.998, 0.691, 0.634 cycles), spread so
// that the saws never start in step.
const UInt4 kStartPhase[2] = {{0u, 150323855u, 1042603311u, 229780750u},
                              {1071594340u, 741955600u, 680752316u, 0u}};

}  // namespace

SupersawGains supersawGains(float width) {
    // Pan positions -w, +0.66w, -0.33w, centre, +0.33w, -0.66w, +w; a saw at position p gets
    // sqrt((1 - p) / 2) on the left and sqrt((1 + p) / 2) on the right.
    const Float4 positions[2] = {{-width, 0.66f * width, -0.33f * width, 0.0f},
                                 {0.33f * width, -0.66f * width, width, 0.0f}};
    SupersawGains gains;
    for (int half = 0; half < 2; ++half) {
        gains.left[half] = squareRoot((1.0f - positions[half]) / 2.0f);
        gains.right[half] = squareRoot((1.0f + positions[half]) / 2.0f);
    }
    gains.left[0][3] = gains.right[0][3] = 0.70710677f;  // the centre saw
    gains.left[1][3] = gains.right[1][3] = 0.0f;         // the unused lane
    return gains;
}

Float4 Supersaw::step(bool first, float pitch, float inverseRate, float detune,
                      const SupersawGains& gains) {
    Float4 left{};
    Float4 right{};
    for (int half = 0; half < 2; ++half) {
        const Float4 increment = absolute((1.0f + kSpread[half] * detune) * pitch) * inverseRate;
        PhaseAccumulator4& accumulator = phases[half];
        if (first)
            accumulator.start(kStartPhase[half]);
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
