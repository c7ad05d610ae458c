// Which copy of the voice is built: the widest instruction set the processor runs, or the one
// KORVANE_INSTRUCTION_SET names. The build runs this program once more with each name set.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "dsp/voice_factory.h"

namespace korvane {
namespace {

// x86-64-v3 read from the processor itself: AVX2, FMA, BMI1, BMI2, F16C, LZCNT and MOVBE, with
// the wide registers saved by the operating system.
bool processorRunsX86_64_V3() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool fma = c & bit_FMA, movbe = c & bit_MOVBE, f16c = c & bit_F16C;
    const bool osxsave = c & bit_OSXSAVE, avx = c & bit_AVX;
    if (!(fma && movbe && f16c && osxsave && avx)) return false;
    unsigned xcr0, xcr0High;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    if ((xcr0 & 6) != 6) return false;  // the SSE and AVX register states
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool avx2 = b & bit_AVX2, bmi = b & bit_BMI, bmi2 = b & bit_BMI2;
    if (!__get_cpuid(0x80000001, &a, &b, &c, &d)) return false;
    const bool lzcnt = c & bit_LZCNT;
    return avx2 && bmi && bmi2 && lzcnt;
}

TEST(VoiceFactory, KnowsWhatTheProcessorRuns) {
    EXPECT_TRUE(instructionSetSupported(InstructionSet::X86_64));
    EXPECT_EQ(instructionSetSupported(InstructionSet::X86_64_V3), processorRunsX86_64_V3());
}

TEST(VoiceFactory, ChoosesTheNamedSetIfSupportedAndOtherwiseTheWidest) {
    const bool wide = instructionSetSupported(InstructionSet::X86_64_V3);
    const InstructionSet widest = wide ? InstructionSet::X86_64_V3 : InstructionSet::X86_64;
    const char* named = std::getenv("KORVANE_INSTRUCTION_SET");
    if (named != nullptr && std::strcmp(named, "x86-64") == 0)
        EXPECT_EQ(voiceInstructionSet(), InstructionSet::X86_64);
    else
        EXPECT_EQ(voiceInstructionSet(), widest) << (named ? named : "(not set)");
}

TEST(VoiceFactory, BuildsTheCopyOfTheGivenSet) {
    for (const InstructionSet set : kInstructionSets) {
        if (!instructionSetSupported(set)) continue;
        const auto voice = makeVoice(set);
        ASSERT_NE(voice, nullptr);
        // The copy's namespace as it appears in its mangled type name.
        std::string component = instructionSetName(set);
        for (char& ch : component)
            if (ch == '-') ch = '_';
        component = std::to_string(component.size()) + component + "5Voice";
        const dsp& block = *voice;
        const std::string typeName = typeid(block).name();
        EXPECT_NE(typeName.find(component), std::string::npos) << typeName;
        EXPECT_EQ(voice->outputCount(), 2);
    }
}

}  // namespace
}  // namespace korvane
