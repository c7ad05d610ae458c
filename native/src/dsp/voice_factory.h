#pragma once

// Voices for the widest instruction set the processor runs. The voice is compiled once for the
// x86-64 baseline, which every processor of the platform runs, and once for x86-64-v3 (AVX2,
// FMA, BMI2 and the rest of that level); both give the same bits, as neither contracts a
// multiplication and an addition into one rounding. Which one the voices use is chosen once,
// from the processor, the first time a voice is built.

#include <memory>

#include "dsp/dsp.h"

namespace korvane {

enum class InstructionSet { X86_64, X86_64_V3 };
inline constexpr InstructionSet kInstructionSets[] = {InstructionSet::X86_64,
                                                      InstructionSet::X86_64_V3};

// "x86-64", "x86-64-v3".
const char* instructionSetName(InstructionSet set);
// Whether this processor (and its operating system) runs the set.
bool instructionSetSupported(InstructionSet set);

// The set the voices are built for: the widest one supported, unless the environment variable
// KORVANE_INSTRUCTION_SET names another supported one (to compare the paths, or to rule the wide
// one out). Chosen at the first call and kept for the life of the process.
InstructionSet voiceInstructionSet();

// A Voice block for the set; for the baseline when this processor does not run the set.
std::unique_ptr<dsp> makeVoice(InstructionSet set = voiceInstructionSet());

}  // namespace korvane
