/*
 * Holds the sample bank to a table of expected names, lengths, root keys and first frames, and to
 * the choices of the "sample" parameter. Position ties them together: index i must mean the same
 * sample in kSampleBank, kExpected and the choices, so a reordering has to be made in all three.
 */
#include "dsp/sample_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/param_table.h"

namespace korvane {
namespace {

struct ExpectedSample {
    const char* name;
    std::int32_t frameCount;
    std::int32_t rootKey;
    bool startsOnZero;
};

// An entry too many fails to compile, but a missing one leaves a zeroed row at the end.
constexpr ExpectedSample kExpected[kSampleBankSize] = {
    {"Orch Hit", 48510, 60, false},   {"House Organ", 44100, 48, true},
    {"Piano Stab", 52920, 60, true},  {"Rave Bell", 70560, 72, true},
    {"Vox Ah", 44100, 60, true},      {"Laser Zap", 19845, 60, true},
    {"Noise Sweep", 61740, 60, true}, {"Sub Drop", 44100, 36, true},
    {"Riser", 176400, 60, true},
};

TEST(SampleBank, EntriesAreTheSampleChoicesInOrderWithTheirLayout) {
    const ParamInfo& sample = kParams[paramIndexByKey("sample")];
    // Stops the test on a mismatch, since the loop below reads choices up to kSampleBankSize.
    ASSERT_EQ(sample.choiceCount, static_cast<std::uint32_t>(kSampleBankSize));
    std::int64_t totalFrames = 0;
    for (int i = 0; i < kSampleBankSize; ++i) {
        const SampleBankEntry& entry = kSampleBank[i];
        SCOPED_TRACE(kExpected[i].name);
        EXPECT_EQ(std::string(entry.name), kExpected[i].name);
        EXPECT_EQ(std::string(entry.name), sample.choices[i]);
        EXPECT_EQ(entry.frameCount, kExpected[i].frameCount);
        EXPECT_EQ(entry.rootKey, kExpected[i].rootKey);
        EXPECT_EQ(entry.sampleRate, 44100);
        EXPECT_NE(entry.pcm, nullptr);
        totalFrames += entry.frameCount;
    }
    // The sum of the frame counts in kExpected, so a changed length needs both updated.
    EXPECT_EQ(totalFrames, 562275);
}

TEST(SampleBank, EverySampleReachesThePeakExactlyAndStartsAndEndsAsRecorded) {
    for (int i = 0; i < kSampleBankSize; ++i) {
        const SampleBankEntry& entry = kSampleBank[i];
        SCOPED_TRACE(entry.name);
        ASSERT_GT(entry.frameCount, 1);
        int peak = 0;
        for (std::int32_t f = 0; f < entry.frameCount; ++f) peak = std::max(peak, std::abs(int{entry.pcm[f]}));
        EXPECT_EQ(peak, 29195);
        EXPECT_EQ(entry.pcm[entry.frameCount - 1], 0);
        // Compares two truth values, so a sample expected to start off zero, such as Orch Hit,
        // also fails if silence is put before it.
        EXPECT_EQ(entry.pcm[0] == 0, kExpected[i].startsOnZero) << "first frame " << entry.pcm[0];
    }
}

}  // namespace
}  // namespace korvane
