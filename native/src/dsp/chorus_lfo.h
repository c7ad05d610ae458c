#pragma once

// The chorus's slow triangle LFO on the oscillators' phase accumulator.

#include <cmath>

#include "dsp/phase_accumulator.h"

namespace korvane {

struct ChorusLfo {
    PhaseAccumulator phase;

    // The triangle 2·(1 - |2p - 1|), 0 … 2, at phase p in cycles. The block's first sample
    // after a state reset starts it at phase 0; every later sample advances by increment.
    float step(bool firstSample, PhaseStep increment) {
        if (firstSample)
            phase.start(0);
        else
            phase.advance(increment);
        return 2.0f * (1.0f - std::fabs(2.0f * phase.output() - 1.0f));
    }
};

}  // namespace korvane
