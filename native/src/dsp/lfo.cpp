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

}  // namespace korvane
