#include "dsp/voice_factory.h"

#include <cstdlib>
#include <cstring>

namespace korvane {

// Each copy of the voice builds its own (voice.cpp); the caller owns the block.
namespace x86_64 {
dsp* newVoice();
}
namespace x86_64_v3 {
dsp* newVoice();
}

const char* instructionSetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::X86_64: return "x86-64";
        case InstructionSet::X86_64_V3: return "x86-64-v3";
    }
    return "";
}

bool instructionSetSupported(InstructionSet set) {
    switch (set) {
        case InstructionSet::X86_64: return true;
        case InstructionSet::X86_64_V3:
            // Also checks that the operating system saves the wide registers.
            __builtin_cpu_init();
#if defined(__clang__)
            // Clang 14 knows neither the level's name nor all its features (F16C, LZCNT and
            // MOVBE come with these on every processor that has them).
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                   __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
            return __builtin_cpu_supports("x86-64-v3");
#endif
    }
    return false;
}

namespace {

InstructionSet chooseInstructionSet() {
    const char* requested = std::getenv("KORVANE_INSTRUCTION_SET");
    InstructionSet widest = InstructionSet::X86_64;
    for (const InstructionSet set : kInstructionSets) {
        if (!instructionSetSupported(set)) continue;
        if (requested != nullptr && std::strcmp(requested, instructionSetName(set)) == 0)
            return set;
        widest = set;
    }
    return widest;
}

}  // namespace

InstructionSet voiceInstructionSet() {
    static const InstructionSet chosen = chooseInstructionSet();
    return chosen;
}

std::unique_ptr<dsp> makeVoice(InstructionSet set) {
    if (!instructionSetSupported(set)) set = InstructionSet::X86_64;  // never a set it lacks
    switch (set) {
        case InstructionSet::X86_64: return std::unique_ptr<dsp>(x86_64::newVoice());
        case InstructionSet::X86_64_V3: return std::unique_ptr<dsp>(x86_64_v3::newVoice());
    }
    return nullptr;
}

}  // namespace korvane
