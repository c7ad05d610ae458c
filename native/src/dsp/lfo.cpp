#include "dsp/lfo.h"

#include <algorithm>
#include <cmath>

#include "dsp/flush.h"

namespace korvane {

LfoShape lfoShapeFromControl(float control) {
    if (!(control >= 1.0f)) return LfoShape::Sine;  // also not-a-number
    if (control < 2.0f) return LfoShape::Triangle;
    if (control < 3.0f) return LfoShape::SawDown;
    if (control < 4.0f) return LfoShape::SawUp;
    if (control < 5.0f) return LfoShape::Square;
    if (control < 6.0f) return LfoShape::Random;
    return LfoShape::Pump;
}

namespace {

LfoTables makeLfoTables() {
    LfoTables tables;
    for (int i = 0; i < kLfoTableSize; ++i) {
        const float index = static_cast<float>(i);
        tables.sine[i] = std::sin(index * 0.0030679617f);  // 2 pi / 2048
        const float t = index / static_cast<float>(kLfoTableSize);
        const float fall = t < 0.03f ? index * 0.032552082f  // 2t / 0.03
                                     : 2.0f * std::exp((0.03f - t) * 5.0f);
        tables.pump[i] = 1.0f - fall;
    }
    return tables;
}

}  // namespace

const LfoTables& lfoTables() {
    static const LfoTables tables = makeLfoTables();
    return tables;
}

float Lfo::step(bool trigger, const LfoSettings& settings, float randomLevel,
                const LfoTables& tables, float pole, float poleComplement) {
    const float previous = phase;
    if (trigger) {
        phase = settings.startPhase;
    } else {
        phase += settings.increment;
        phase = settings.once ? std::min(phase, 1.0f) : phase - floorOf(phase);
    }
    phase = flushToZero(phase);
    if (previous > phase || trigger) held = flushToZero(randomLevel);

    const int index = truncToInt(clampTo(phase * kLfoTableSize, 0.0f, kLfoTableSize - 1.0f));
    float shape = 0.0f;
    switch (settings.shape) {
        case LfoShape::Sine: shape = tables.sine[index]; break;
        case LfoShape::Triangle:
            shape = 1.0f - 4.0f * std::fabs(phase - 0.25f - floorOf(phase + 0.25f));
            break;
        case LfoShape::SawDown: shape = 1.0f - 2.0f * phase; break;
        case LfoShape::SawUp: shape = 2.0f * phase - 1.0f; break;
        case LfoShape::Square: shape = phase < 0.5f ? 1.0f : -1.0f; break;
        case LfoShape::Random: shape = held; break;
        case LfoShape::Pump: shape = tables.pump[index]; break;
    }
    out = flushToZero(pole * out + poleComplement * shape);
    return out;
}

}  // namespace korvane
