#pragma once

// The voice's low-frequency oscillators: a phase in cycles, seven wave shapes, a held random
// value and a 1 ms smoothing of the output.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/noise_generator.h"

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
               const LfoTables& tables, float pole, float poleComplement) {
        return withShape(settings.shape, [&]<LfoShape shape>() {
            return stepAs<shape>(trigger, settings, randomLevel, tables, pole, poleComplement);
        });
    }

    // frames samples, a trigger possible on the first; the random levels come from the noise
    // generator's values (noiseRandomLevel).
    void render(bool trigger, const LfoSettings& settings, const std::int32_t* noise,
                const LfoTables& tables, float pole, float poleComplement, float* output,
                int frames) {
        withShape(settings.shape, [&]<LfoShape shape>() {
            for (int i = 0; i < frames; ++i)
                output[i] = stepAs<shape>(trigger && i == 0, settings, noiseRandomLevel(noise[i]),
                                          tables, pole, poleComplement);
            return 0.0f;
        });
    }

private:
    // Calls f.template operator()<shape>() with the shape as a constant, so that the loops
    // above choose the shape once, not per sample.
    template <class F>
    static float withShape(LfoShape shape, F&& f) {
        switch (shape) {
            case LfoShape::Sine: return f.template operator()<LfoShape::Sine>();
            case LfoShape::Triangle: return f.template operator()<LfoShape::Triangle>();
            case LfoShape::SawDown: return f.template operator()<LfoShape::SawDown>();
            case LfoShape::SawUp: return f.template operator()<LfoShape::SawUp>();
            case LfoShape::Square: return f.template operator()<LfoShape::Square>();
            case LfoShape::Random: return f.template operator()<LfoShape::Random>();
            case LfoShape::Pump: return f.template operator()<LfoShape::Pump>();
        }
        return 0.0f;
    }

    template <LfoShape shape>
    float stepAs(bool trigger, const LfoSettings& settings, float randomLevel,
                 const LfoTables& tables, float pole, float poleComplement) {
        const float previous = phase;
        if (trigger) {
            phase = settings.startPhase;
        } else {
            phase += settings.increment;
            if (settings.once)
                phase = std::min(phase, 1.0f);
            else  // the usual case, a phase in [0, 2), needs no floor
                phase = phase >= 0.0f && phase < 2.0f ? (phase >= 1.0f ? phase - 1.0f : phase)
                                                      : phase - floorOf(phase);
        }
        phase = flushToZero(phase);
        if (previous > phase || trigger) held = flushToZero(randomLevel);

        float value = 0.0f;
        if constexpr (shape == LfoShape::Sine || shape == LfoShape::Pump) {
            const int index =
                truncToInt(clampTo(phase * kLfoTableSize, 0.0f, kLfoTableSize - 1.0f));
            value = shape == LfoShape::Sine ? tables.sine[index] : tables.pump[index];
        } else if constexpr (shape == LfoShape::Triangle) {
            value = 1.0f - 4.0f * std::fabs(phase - 0.25f - floorOf(phase + 0.25f));
        } else if constexpr (shape == LfoShape::SawDown) {
            value = 1.0f - 2.0f * phase;
        } else if constexpr (shape == LfoShape::SawUp) {
            value = 2.0f * phase - 1.0f;
        } else if constexpr (shape == LfoShape::Square) {
            value = phase < 0.5f ? 1.0f : -1.0f;
        } else {
            value = held;
        }
        out = flushToZero(pole * out + poleComplement * value);
        return out;
    }
};

}  // namespace korvane
