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
    // new states in out[i]. A smoother's state comes near enough to 0 to be flushed only while
    // it decays to 0, so the run goes without the flush, which waits on the add, and is done
    // again with it when a state needed it.
    void render(const Float4* a, const Float4* b, Float4* out, int frames) {
        const Float4 unflushed = run<false>(a, b, out, frames);
        Int4 changed{};
        for (int i = 0; i < frames; ++i) changed |= changedByFlush(out[i]);
        state = anyLane(changed) ? run<true>(a, b, out, frames) : unflushed;
    }

private:
    template <bool flushed>
    Float4 run(const Float4* a, const Float4* b, Float4* out, int frames) const {
        Float4 x = state;  // in a register through the run
        for (int i = 0; i < frames; ++i) {
            x = a[i] * x + b[i];
            if constexpr (flushed) x = flushToZero(x);
            out[i] = x;
        }
        return x;
    }
};

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
