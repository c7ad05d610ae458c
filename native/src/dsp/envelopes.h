#pragma once

// The voice's gate counters and its two linear envelopes (filter and amplitude). Both envelopes
// rise from the level they had at the trigger, so a retriggered voice never jumps, and on
// release hold the level reached and fade it linearly to 0. A level depends only on the gate
// counters and the level at the last trigger, so a run of samples is computed a vector's width
// at a time.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

struct GateCounters {
    float held = 0.0f;          // samples since the gate last rose, frozen while the gate is 0
    std::int32_t released = 0;  // samples since the gate became 0, 0 while it is not

    void step(float gate, float previousGate) {
        held = (previousGate >= gate ? held : 0.0f) + (gate > 0.0f ? 1.0f : 0.0f);
        if (gate != 0.0f)
            released = 0;
        else if (released < std::numeric_limits<std::int32_t>::max())
            ++released;
    }

    // frames samples of a constant gate after a sample with previousGate: each sample's counters,
    // as floats, into heldOut and releasedOut.
    void render(float gate, float previousGate, float* heldOut, float* releasedOut, int frames) {
        GateCounters counters = *this;  // in registers through the run
        for (int i = 0; i < frames; ++i) {
            counters.step(gate, i == 0 ? previousGate : gate);
            heldOut[i] = counters.held;
            releasedOut[i] = static_cast<float>(counters.released);
        }
        *this = counters;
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

    // The level at gate counters t and u (held and released).
    template <class V>
    V levelAt(V t, V u, const FilterEnvelopeTimes& times) const {
        const V decayPart = atLeast(
            ((1.0f - startLevel) * times.attackLength - t) * times.inverseDecayLength + 1.0f, 0.0f);
        const V attackPart = t * times.inverseAttackLength + startLevel;
        return flushToZero(
            atLeast(atMost(decayPart, attackPart) * (1.0f - u * times.inverseDecayLength), 0.0f));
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

    template <class V>
    V levelAt(V t, V u, const AmpEnvelopeTimes& times) const {
        const V decayPart =
            atLeast(1.0f - (t - (1.0f - startLevel) * times.attackLength) * times.decaySlope,
                    times.sustain);
        const V attackPart = t * times.inverseAttackLength + startLevel;
        return flushToZero(
            atLeast(atMost(decayPart, attackPart) * (1.0f - u * times.inverseReleaseLength), 0.0f));
    }
};

// frames samples of an envelope from their gate counters (held and released), a trigger
// possible on the first: each sample's level into levels.
template <class Envelope, class Times>
void renderEnvelope(Envelope& envelope, bool trigger, const float* held, const float* released,
                    const Times& times, float* levels, int frames) {
    if (trigger) envelope.startLevel = envelope.level;
    forEachFrameGroup(frames, [&]<class V>(int i) {
        storeLanes(levels + i,
                   envelope.levelAt(loadLanes<V>(held + i), loadLanes<V>(released + i), times));
    });
    envelope.level = levels[frames - 1];
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
