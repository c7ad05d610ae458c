#pragma once

// The voice's gate counters and its two linear envelopes (filter and amplitude). Both envelopes
// rise from the level they had at the trigger, so a retriggered voice never jumps, and on
// release hold the level reached and fade it linearly to 0.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "dsp/flush.h"
#include "dsp/lanes.h"

namespace korvane {

struct GateCounters {
    float held = 0.0f;         // samples since the gate last rose, frozen while the gate is 0
    std::int32_t released = 0;  // samples since the gate became 0, 0 while it is not

    void step(float gate, float previousGate) {
        held = (previousGate >= gate ? held : 0.0f) + (gate > 0.0f ? 1.0f : 0.0f);
        if (gate != 0.0f)
            released = 0;
        else if (released < std::numeric_limits<std::int32_t>::max())
            ++released;
    }
};

// Rise and fall in samples, with reciprocals; the rise is the same 2 ms for every note.
struct FilterEnvelopeTimes {
    float attackLength = 1.0f;
    float inverseAttackLength = 1.0f;
    float decayLength = 1.0f;  // also the release fade
    float inverseDecayLength = 1.0f;
};

struct FilterEnvelope {
    float level = 0.0f;
    float startLevel = 0.0f;

    float step(bool trigger, const GateCounters& counters, const FilterEnvelopeTimes& times) {
        if (trigger) startLevel = level;
        const float t = counters.held;
        const float u = static_cast<float>(counters.released);
        const float decayPart = atLeast(
            ((1.0f - startLevel) * times.attackLength - t) * times.inverseDecayLength + 1.0f, 0.0f);
        const float attackPart = startLevel + t * times.inverseAttackLength;
        level = flushToZero(
            atLeast(std::min(decayPart, attackPart) * (1.0f - u * times.inverseDecayLength), 0.0f));
        return level;
    }
};

struct AmpEnvelopeTimes {
    float attackLength = 1.0f;  // samples
    float inverseAttackLength = 1.0f;
    float sustain = 0.0f;
    float decaySlope = 0.0f;  // fall per sample from 1 towards sustain
    float inverseReleaseLength = 1.0f;
};

struct AmpEnvelope {
    float level = 0.0f;
    float startLevel = 0.0f;

    float step(bool trigger, const GateCounters& counters, const AmpEnvelopeTimes& times) {
        if (trigger) startLevel = level;
        const float t = counters.held;
        const float u = static_cast<float>(counters.released);
        const float decayPart = atLeast(
            1.0f - (t - (1.0f - startLevel) * times.attackLength) * times.decaySlope,
            times.sustain);
        const float attackPart = startLevel + t * times.inverseAttackLength;
        level = flushToZero(atLeast(
            std::min(decayPart, attackPart) * (1.0f - u * times.inverseReleaseLength), 0.0f));
        return level;
    }
};

}  // namespace korvane
