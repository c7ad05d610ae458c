#pragma once

// Seven detuned band-limited saws spread across the stereo field. The saws run in the lanes of
// two vectors (saws 1 to 4, then 5 to 7 and an unused lane with zero gain).

#include "dsp/lanes.h"
#include "dsp/phase_accumulator.h"

namespace korvane {

inline constexpr int kSupersawSaws = 7;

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

}  // namespace korvane
