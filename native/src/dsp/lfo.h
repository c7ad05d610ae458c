#pragma once

// The voice's low-frequency oscillators: a phase in cycles, seven wave shapes, a held random
// value and a 1 ms smoothing of the output.

#include <array>

#include "dsp/lanes.h"

namespace korvane {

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

struct Lfo {
    float phase = 0.0f;  // cycles
    float held = 0.0f;   // random level held between wraps
    float out = 0.0f;    // smoothed output

    // One sample. randomLevel is this sample's random level in [-1, 1); pole is the 1 ms
    // smoothing pole and poleComplement 1 - pole. Returns the smoothed output.
    float step(bool trigger, const LfoSettings& settings, float randomLevel,
               const LfoTables& tables, float pole, float poleComplement);
};

}  // namespace korvane
