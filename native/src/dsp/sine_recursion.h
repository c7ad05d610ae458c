#pragma once

// A sine oscillator from two coupled states: s1 -= k*s2, then s2 += k*s1. With
// k = 2*sin(pi*f/fs) it runs at f Hz with s2 of amplitude about 1 once kicked, and it keeps
// running smoothly when k changes from sample to sample (a glide, a pitch sweep). Written for
// one oscillator or several in lanes.

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

template <class F>
struct BasicSineRecursion {
    F s1{};
    F s2{};

    // One sample; kick is 1 on the first sample after a state reset (it starts the
    // oscillation) and 0 afterwards. Returns s2. Without flushed, the states are left as they
    // are, for a run that checks them (changedByFlush) and is done again with the flush when
    // one came that close to 0.
    template <bool flushed = true>
    F step(F k, F kick) {
        s1 = s1 - k * s2;
        if constexpr (flushed) s1 = flushToZero(s1);
        s2 = s2 + kick + k * s1;
        if constexpr (flushed) s2 = flushToZero(s2);
        return s2;
    }
};

using SineRecursion = BasicSineRecursion<float>;
using SineRecursion4 = BasicSineRecursion<Float4>;

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
