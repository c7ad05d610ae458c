#pragma once

// The voice's low-frequency oscillators: a phase in cycles, seven wave shapes and a held random
// value (the voice smooths the output over 1 ms). The phase waits for the previous sample, the
// shape does not, so a run of samples goes in two passes: phases, for both LFOs at once, then
// shapes, a vector's width of samples at a time.

#include <array>

#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

enum class LfoShape { Sine, Triangle, SawDown, SawUp, Square, Random, Pump };

// The shape for a shape control value: whole-number steps, below 1 Sine, 6 and above Pump.
LfoShape lfoShapeFromControl(float control);

inline constexpr int kLfoTableSize = 2048;

// Wave tables shared by every voice, built once from their formulas.
struct LfoTables {
    std::array<float, kLfoTableSize> sine{};  // sin(2 pi t)
    // Falls linearly from +1 to -1 over the first 3 % of the cycle, then recovers
    // exponentially towards +1.
    std::array<float, kLfoTableSize> pump{};
};

// Built on first use; safe to call from several threads at once.
const LfoTables& lfoTables();

struct LfoSettings {
    float increment = 0.0f;   // cycles per sample
    LfoShape shape = LfoShape::Sine;
    bool once = false;        // run one cycle, then hold
    float startPhase = 0.0f;  // cycles, taken on a trigger
};

// Both LFOs of a voice side by side: LFO 1 in lane 0, LFO 2 in lane 1. Their 1 ms smoothing is
// left to the voice, which runs it with its other smoothers (one_poles.h).
struct LfoPair {
    Float4 phase{};  // cycles
    Float4 held{};   // random level held between wraps

    // frames samples, a trigger possible on the first. randomLevels holds each sample's random
    // level in [-1, 1) (the same for both LFOs). Writes the shape values, before smoothing, into
    // shape1 and shape2.
    void render(bool trigger, const LfoSettings (&settings)[2], const float* randomLevels,
                const LfoTables& tables, float* shape1, float* shape2, int frames);
};

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
