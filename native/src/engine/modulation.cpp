/*
 * Moves parameter values by the macros and turns the LFO settings into the numbers a voice's LFOs
 * run from. The functions share one working array, ModulatedValues, and edit it in place.
 * applyMacros has to come before resolveLfos, because macro slots can target LFO speeds and
 * depths, and resolveLfos has to come before advanceFreeLfos, which reads the rate stored in the
 * array and the free flags in ResolvedLfos. Parameter positions are computed from block layouts
 * checked at compile time.
 */
#include "engine/modulation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace korvane {
namespace {

// Each macro is a block of nine parameters: the macro itself, then per slot a target and a
// depth. Each LFO is a block of twelve: shape, rate, speed, mode, then per slot a target and a
// depth.
constexpr int kMacroBase = paramIndex("macro1");
constexpr int kMacroStride = 9;
constexpr int kLfoBase = paramIndex("lfo1_shape");
constexpr int kLfoStride = 12;
// The furthest entries of both blocks are pinned here, so a row added to or removed from a block
// stops the build instead of shifting the index arithmetic below; m4_s4_amt, for instance, is 37 +
// 27 + 8 = 72.
static_assert(paramIndex("m4_s4_amt") == kMacroBase + 3 * kMacroStride + 8);
static_assert(paramIndex("lfo2_s4_amt") == kLfoBase + kLfoStride + 11);
static_assert(paramIndex("lfo2_mode") == kLfoBase + kLfoStride + 3);

constexpr int macroParam(int macro) { return kMacroBase + macro * kMacroStride; }
constexpr int macroSlotTarget(int macro, int slot) { return macroParam(macro) + 1 + 2 * slot; }
constexpr int macroSlotDepth(int macro, int slot) { return macroParam(macro) + 2 + 2 * slot; }

constexpr int lfoShape(int lfo) { return kLfoBase + lfo * kLfoStride; }
constexpr int lfoRate(int lfo) { return lfoShape(lfo) + 1; }
constexpr int lfoHz(int lfo) { return lfoShape(lfo) + 2; }
constexpr int lfoMode(int lfo) { return lfoShape(lfo) + 3; }
constexpr int lfoSlotTarget(int lfo, int slot) { return lfoShape(lfo) + 4 + 2 * slot; }
constexpr int lfoSlotDepth(int lfo, int slot) { return lfoShape(lfo) + 5 + 2 * slot; }

constexpr int kMacroTargetCount = static_cast<int>(std::size(kMacroTargetChoices));

// Macro target choice c names the parameter whose id is label c; entry 0 ("Off") names none.
constexpr std::array<int, kMacroTargetCount> kMacroTargetParams = []() consteval {
    std::array<int, kMacroTargetCount> targets{};
    targets[0] = -1;
    // paramIndex runs at compile time here, so a label that matches no parameter id stops the
    // build.
    for (int c = 1; c < kMacroTargetCount; ++c) targets[c] = paramIndex(kMacroTargetChoices[c]);
    return targets;
}();

// Length of one LFO cycle in quarter-note beats for each rate choice; 0 is "Free".
constexpr double kLfoRateBeats[] = {16.0, 8.0, 4.0, 2.0, 1.0, 2.0 / 3.0,
                                    0.5,  1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 0.0};
static_assert(std::size(kLfoRateBeats) == std::size(kLfoRateChoices));

double lfoCycleBeats(double rateChoice) {
    const int r = roundToInt(rateChoice);
    if (r < 0 || r >= static_cast<int>(std::size(kLfoRateBeats))) return 1.0;
    return kLfoRateBeats[r];
}

// Moves a frequency by a fraction of its range measured in octaves.
double moveLogarithmic(double value, double lo, double hi, double amount) {
    const double range = std::log(hi / lo);
    // A start below the range, or not-a-number, counts as lo, which keeps the logarithm's argument
    // at 1 or more. With 40 to 16000 Hz, an amount of 0.5 takes 40 to 800, since 800 is 20 times
    // 40 and 16000 is 20 times 800.
    const double from = std::isnan(value) ? lo : std::max(lo, value);
    double position = std::log(from / lo) / range + amount;
    position = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    return lo * std::exp(position * range);
}

double moveLinear(double value, double lo, double hi, double amount) {
    const double moved = value + amount * (hi - lo);
    return std::isnan(moved) ? lo : std::clamp(moved, lo, hi);
}

}  // namespace

std::array<std::string, kModControlCount> modControlLabels() {
    // In the order of LfoControl, because the loop below casts its counter to that type.
    static constexpr const char* kLfoControlNames[kLfoControlCount] = {"shape", "hz", "once",
                                                                       "phase"};
    std::array<std::string, kModControlCount> labels;
    for (int lfo = 0; lfo < kLfoCount; ++lfo) {
        const std::string number = std::to_string(lfo + 1);
        for (int c = 0; c < kLfoControlCount; ++c)
            labels[lfoControlIndex(lfo, static_cast<LfoControl>(c))] =
                "mod-lfo" + number + "-" + kLfoControlNames[c];
        for (int t = 0; t < kLfoTargetCount; ++t)
            labels[depthControlIndex(lfo, t)] = "mod-l" + number + "-t" + std::to_string(t);
    }
    return labels;
}

void applyMacros(ModulatedValues& modulated) {
    for (int macro = 0; macro < kMacroCount; ++macro) {
        const double m = modulated[macroParam(macro)];
        // Written as a negation so that not-a-number is skipped along with zero.
        if (!(m > 0.0)) continue;
        for (int slot = 0; slot < kMacroSlotCount; ++slot) {
            const int choice = roundToInt(modulated[macroSlotTarget(macro, slot)]);
            if (choice < 1 || choice >= kMacroTargetCount) continue;
            const double depth = modulated[macroSlotDepth(macro, slot)];
            if (depth == 0.0) continue;
            const int target = kMacroTargetParams[choice];
            const ParamInfo& info = kParams[target];
            const double lo = info.minValue;
            const double hi = info.maxValue;
            // Only Hertz targets use the logarithmic move; times such as attack move linearly
            // although their taper flag is set. Half a turn of macro 2 with its default depth of
            // 0.6 adds 0.3 to drive.
            modulated[target] = info.unit == ParamUnit::Hertz
                                    ? moveLogarithmic(modulated[target], lo, hi, depth * m)
                                    : moveLinear(modulated[target], lo, hi, depth * m);
        }
    }
}

ResolvedLfos resolveLfos(ModulatedValues& modulated, double tempo) {
    ResolvedLfos lfos;
    for (int lfo = 0; lfo < kLfoCount; ++lfo) {
        const double beats = lfoCycleBeats(modulated[lfoRate(lfo)]);
        // At 120 beats per minute a one-beat cycle gives 120 / 60 / 1 = 2 Hz. Zero beats marks the
        // "Free" rate, which takes the LFO's own speed parameter instead.
        const double hz = beats > 0.0 ? tempo / 60.0 / beats : modulated[lfoHz(lfo)];
        const int mode = roundToInt(modulated[lfoMode(lfo)]);

        modulated[lfoRateEntry(lfo)] = hz;
        lfos.free[lfo] = mode == static_cast<int>(LfoMode::Free);
        if (!lfos.free[lfo]) modulated[lfoPhaseEntry(lfo)] = 0.0;
        lfos.startPhase[lfo] = modulated[lfoPhaseEntry(lfo)];

        lfos.controls[lfoControlIndex(lfo, LfoControl::Shape)] =
            static_cast<float>(roundToInt(modulated[lfoShape(lfo)]));
        lfos.controls[lfoControlIndex(lfo, LfoControl::Hz)] = static_cast<float>(hz);
        lfos.controls[lfoControlIndex(lfo, LfoControl::Once)] =
            mode == static_cast<int>(LfoMode::Once) ? 1.0f : 0.0f;
        // This copy keeps the phase as it is now; advanceFreeLfos later moves startPhase but not
        // this control.
        lfos.controls[lfoControlIndex(lfo, LfoControl::Phase)] =
            static_cast<float>(lfos.startPhase[lfo]);

        // Slots that name the same target add up before the limit is applied: 0.7 and 0.6 make
        // 1.3, which ends as 1.
        std::array<double, kLfoTargetCount> depths{};
        for (int slot = 0; slot < kLfoSlotCount; ++slot) {
            const int choice = roundToInt(modulated[lfoSlotTarget(lfo, slot)]);
            if (choice >= 1 && choice <= kLfoTargetCount)
                depths[choice - 1] += modulated[lfoSlotDepth(lfo, slot)];
        }
        for (int t = 0; t < kLfoTargetCount; ++t) {
            const double depth = std::isnan(depths[t]) ? -1.0 : std::clamp(depths[t], -1.0, 1.0);
            lfos.controls[depthControlIndex(lfo, t)] = static_cast<float>(depth);
        }
    }
    return lfos;
}

void advanceFreeLfos(ModulatedValues& modulated, ResolvedLfos& lfos, int frames, int sampleRate) {
    for (int lfo = 0; lfo < kLfoCount; ++lfo) {
        if (!lfos.free[lfo]) continue;
        double phase = modulated[lfoPhaseEntry(lfo)] +
                       frames * modulated[lfoRateEntry(lfo)] / sampleRate;
        // Keeps the fraction of the cycle: 0.75 plus half a cycle is 1.25 and wraps to 0.25.
        phase -= std::floor(phase);
        // An absurd host tempo can make the advance overflow; restart the cycle then.
        if (!std::isfinite(phase)) phase = 0.0;
        modulated[lfoPhaseEntry(lfo)] = phase;
        lfos.startPhase[lfo] = phase;
    }
}

}  // namespace korvane
