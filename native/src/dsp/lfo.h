#pragma once

// The voice's low-frequency oscillators: a phase in cycles, seven wave shapes, a held random
// value and a 1 ms smoothing of the output. The phase and the smoothing wait for the previous
// sample, the shape does not, so a run of samples goes in three passes: phases, shapes (four
// samples at a time), smoothing, each pass for both LFOs at once.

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

// Both LFOs of a voice side by side: LFO 1 in lane 0, LFO 2 in lane 1.
struct LfoPair {
    Float4 phase{};  // cycles
    Float4 held{};   // random level held between wraps
    Float4 out{};    // smoothed output

    // frames samples, a trigger possible on the first. randomLevels holds each sample's random
    // level in [-1, 1) (the same for both LFOs); pole is the 1 ms smoothing pole and
    // poleComplement 1 - pole. Writes the smoothed outputs into out1 and out2.
    void render(bool trigger, const LfoSettings (&settings)[2], const float* randomLevels,
                const LfoTables& tables, float pole, float poleComplement, float* out1, float* out2,
                int frames);
};

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
