#include "dsp/lfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "dsp/flush.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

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

constexpr int kRunFrames = 128;  // samples per run of the two passes

// The constants of the phase step: the increments, and per lane what the step adds or takes
// away, so that the once and the wrapping LFO share one branch-free step.
struct PhaseStepping {
    Float4 increment;
    Float4 wrapStep;  // 1 where the phase wraps, 0 in once mode
    Float4 limit;     // 1 in once mode (the phase stops there), +infinity otherwise
    Int4 once;
};

// What is known of the phases and increments of a run, from the least to the most.
enum class PhaseRange {
    Any,
    // Every increment in [0, 1), every phase that wraps in [0, 1) (so each step leaves it below
    // 2).
    Small,
    // As Small, and both LFOs wrap (none in once mode), each increment 0 or a normal float. Then
    // no phase is ever small enough to be flushed: a phase below 1 is at least the increment,
    // and one wrapped from [1, 2) is a multiple of 2^-23.
    Wrapping,
};

// One sample of both phases: the new phase and held level from the previous ones. The random
// level, a multiple of 2^-31, is never small enough to be flushed.
template <PhaseRange range>
void stepPhases(Float4& phase, Float4& held, const PhaseStepping& c, float randomLevel) {
    const Float4 previous = phase;
    const Float4 next = phase + c.increment;
    if constexpr (range == PhaseRange::Wrapping) {
        phase = select(next >= 1.0f, next - 1.0f, next);
    } else {
        Float4 wrapped;
        if constexpr (range == PhaseRange::Any)
            wrapped = select(c.once, next, next - floorOf(next));
        else
            wrapped = next - keepLanes(c.wrapStep, next >= 1.0f);
        phase = flushToZero(atMost(wrapped, c.limit));
    }
    held = select(previous > phase, splat(randomLevel), held);
}

template <LfoShape shape>
void renderShape(const float* phases, const float* helds, const LfoTables& tables, float* values,
                 int frames) {
    forEachFrameGroup(frames, [&]<class V>(int i) {
        const V phase = loadLanes<V>(phases + i);
        V value;
        if constexpr (shape == LfoShape::Sine || shape == LfoShape::Pump) {
            const auto index =
                truncToInt(clampTo(phase * float(kLfoTableSize), 0.0f, kLfoTableSize - 1.0f));
            const auto& table = shape == LfoShape::Sine ? tables.sine : tables.pump;
            value = gather(table.data(), index);
        } else if constexpr (shape == LfoShape::Triangle) {
            value = 1.0f - absolute(phase - 0.25f - floorOf(phase + 0.25f)) * 4.0f;
        } else if constexpr (shape == LfoShape::SawDown) {
            value = 1.0f - phase * 2.0f;
        } else if constexpr (shape == LfoShape::SawUp) {
            value = phase * 2.0f - 1.0f;
        } else if constexpr (shape == LfoShape::Square) {
            value = select(phase < 0.5f, allLanes<V>(1.0f), allLanes<V>(-1.0f));
        } else {
            value = loadLanes<V>(helds + i);
        }
        storeLanes(values + i, value);
    });
}

void renderShape(LfoShape shape, const float* phases, const float* helds, const LfoTables& tables,
                 float* values, int frames) {
    const auto render = [&]<LfoShape s>() {
        renderShape<s>(phases, helds, tables, values, frames);
    };
    switch (shape) {
        case LfoShape::Sine: return render.template operator()<LfoShape::Sine>();
        case LfoShape::Triangle: return render.template operator()<LfoShape::Triangle>();
        case LfoShape::SawDown: return render.template operator()<LfoShape::SawDown>();
        case LfoShape::SawUp: return render.template operator()<LfoShape::SawUp>();
        case LfoShape::Square: return render.template operator()<LfoShape::Square>();
        case LfoShape::Random: return render.template operator()<LfoShape::Random>();
        case LfoShape::Pump: return render.template operator()<LfoShape::Pump>();
    }
}

}  // namespace

const LfoTables& lfoTables() {
    static const LfoTables tables = makeLfoTables();
    return tables;
}

void LfoPair::render(bool trigger, const LfoSettings (&settings)[2], const float* randomLevels,
                     const LfoTables& tables, float* shape1, float* shape2, int frames) {
    const auto once = [&](int l) { return settings[l].once; };
    const float infinity = std::numeric_limits<float>::infinity();
    const PhaseStepping stepping{
        Float4{settings[0].increment, settings[1].increment, 0.0f, 0.0f},
        Float4{once(0) ? 0.0f : 1.0f, once(1) ? 0.0f : 1.0f, 0.0f, 0.0f},
        Float4{once(0) ? 1.0f : infinity, once(1) ? 1.0f : infinity, infinity, infinity},
        Int4{once(0) ? -1 : 0, once(1) ? -1 : 0, 0, 0}};
    // The usual case, an increment below a cycle per sample from a phase in [0, 1), wraps by
    // subtracting 1; anything else takes the floor.
    const Float4 increment = stepping.increment;
    const bool smallSteps =
        increment[0] >= 0.0f && increment[0] < 1.0f && increment[1] >= 0.0f && increment[1] < 1.0f;
    const auto normalOrZero = [](float x) {
        return x == 0.0f || x > std::numeric_limits<float>::min();
    };
    const bool wrapping = smallSteps && !once(0) && !once(1) && normalOrZero(increment[0]) &&
                          normalOrZero(increment[1]);
    for (int start = 0; start < frames; start += kRunFrames) {
        const int count = std::min(kRunFrames, frames - start);
        float phases[2][kRunFrames];
        float helds[2][kRunFrames];
        Float4 p = phase;
        Float4 h = held;
        int i = 0;
        if (trigger && start == 0) {
            p = flushToZero(Float4{settings[0].startPhase, settings[1].startPhase, 0.0f, 0.0f});
            h = splat(flushToZero(randomLevels[0]));
            phases[0][0] = p[0];
            phases[1][0] = p[1];
            helds[0][0] = h[0];
            helds[1][0] = h[1];
            i = 1;
        }
        const Int4 wrapsFromBelow2 = ((p >= 0.0f) & (p < 1.0f)) | stepping.once;
        const bool small = smallSteps && wrapsFromBelow2[0] && wrapsFromBelow2[1];
        const auto step = [&]<PhaseRange range>() {
            for (; i < count; ++i) {
                stepPhases<range>(p, h, stepping, randomLevels[start + i]);
                phases[0][i] = p[0];
                phases[1][i] = p[1];
                helds[0][i] = h[0];
                helds[1][i] = h[1];
            }
        };
        if (small && wrapping)
            step.template operator()<PhaseRange::Wrapping>();
        else if (small)
            step.template operator()<PhaseRange::Small>();
        else
            step.template operator()<PhaseRange::Any>();
        phase = p;
        held = h;

        renderShape(settings[0].shape, phases[0], helds[0], tables, shape1 + start, count);
        renderShape(settings[1].shape, phases[1], helds[1], tables, shape2 + start, count);
    }
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
