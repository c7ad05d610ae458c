#pragma once

// Four one-pole smoothers side by side in the lanes of a vector: each sample every lane becomes
// a x + b (flushed), with the lane's own pole a and input term b for that sample. A smoother
// waits for its previous sample; four side by side wait once for all of them.

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

struct OnePoles4 {
    Float4 state{};

    // frames samples: sample i takes the poles a[i] and input terms b[i] and leaves the lanes'
    // new states in out[i].
    void render(const Float4* a, const Float4* b, Float4* out, int frames) {
        Float4 x = state;  // in a register through the run
        for (int i = 0; i < frames; ++i) {
            x = flushToZero(a[i] * x + b[i]);
            out[i] = x;
        }
        state = x;
    }
};

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
