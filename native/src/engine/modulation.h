#pragma once

// The engine's side of the modulation. The four macros move parameter values themselves, once
// per segment, as if the user had turned those knobs. The two LFOs run inside every voice,
// sample by sample; here their settings become the control values the voices' LFOs run from:
// a rate in Hz (tempo-synced or free), a shape, a once flag, a start phase and one summed depth
// per target. Everything here runs once per segment on the audio thread and allocates nothing.

#include <array>
#include <string>

#include "engine/param_table.h"

namespace korvane {

inline constexpr int kMacroCount = 4;
inline constexpr int kMacroSlotCount = 4;
inline constexpr int kLfoCount = 2;
inline constexpr int kLfoSlotCount = 4;
// Pitch, cutoff, resonance, detune, width, supersaw, pulse, sub, noise, sample, hoover, volume,
// pan: LFO target choice c feeds depth control c - 1.
inline constexpr int kLfoTargetCount = 13;

// The engine's working copy: the 97 parameter values after macro modulation, then each LFO's
// free-running phase (cycles, 0..1) and then each LFO's current rate (Hz).
inline constexpr int kModulatedCount = kParamCount + 2 * kLfoCount;
using ModulatedValues = std::array<double, kModulatedCount>;
constexpr int lfoPhaseEntry(int lfo) { return kParamCount + lfo; }
constexpr int lfoRateEntry(int lfo) { return kParamCount + kLfoCount + lfo; }

enum class LfoMode { Note = 0, Free = 1, Once = 2 };

// A voice's modulation controls, in a fixed order: per LFO its shape, rate, once flag and start
// phase, then LFO 1's 13 depths, then LFO 2's.
enum class LfoControl { Shape = 0, Hz = 1, Once = 2, Phase = 3 };
inline constexpr int kLfoControlCount = 4;
inline constexpr int kModControlCount = kLfoCount * kLfoControlCount + kLfoCount * kLfoTargetCount;
constexpr int lfoControlIndex(int lfo, LfoControl control) {
    return lfo * kLfoControlCount + static_cast<int>(control);
}
constexpr int depthControlIndex(int lfo, int target) {
    return kLfoCount * kLfoControlCount + lfo * kLfoTargetCount + target;
}

// The voice control labels in that order: "mod-lfo1-shape" ... "mod-lfo2-phase", "mod-l1-t0"
// ... "mod-l2-t12". Builds strings: main thread only.
std::array<std::string, kModControlCount> modControlLabels();

// Applies the four macros to modulated[0..96], macro 1 slot 1 first, macro 4 slot 4 last, each
// slot on the result of the previous ones and limited to its target's range. Frequencies
// (cutoff, delay tone, the LFO speeds) move on a logarithmic scale, everything else linearly.
void applyMacros(ModulatedValues& modulated);

// What the LFO settings come to for one segment.
struct ResolvedLfos {
    // Every modulation control except the phases, which a voice receives only when it starts.
    std::array<float, kModControlCount> controls{};
    std::array<bool, kLfoCount> free{};
    // The phase a voice started now receives, per LFO (cycles).
    std::array<double, kLfoCount> startPhase{};
};

// Resolves both LFOs from the modulated values and the tempo (beats per minute). Stores each
// LFO's rate into its rate entry of modulated and resets the free-running phase of an LFO that
// is not in "Free" mode.
ResolvedLfos resolveLfos(ModulatedValues& modulated, double tempo);

// Advances the phase of every free-running LFO by a stretch of frames at its current rate.
void advanceFreeLfos(ModulatedValues& modulated, ResolvedLfos& lfos, int frames, int sampleRate);

}  // namespace korvane
