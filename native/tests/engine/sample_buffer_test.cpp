/*
 * Checks that the sample bank becomes float buffers at the right scale and that reading them
 * interpolates, ends and falls silent as expected. The caller owns the read position: readSample
 * advances it and sets it to -1 once the sample is over.
 */
#include "engine/sample_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvane {
namespace {

TEST(SampleBuffers, AreTheBankScaledByTwoToTheMinus15) {
    const auto buffers = makeSampleBuffers();
    for (int i = 0; i < kSampleBankSize; ++i) {
        const SampleBankEntry& entry = kSampleBank[i];
        const SampleBuffer& buffer = buffers[i];
        ASSERT_EQ(buffer.data.size(), static_cast<std::size_t>(entry.frameCount)) << entry.name;
        EXPECT_EQ(buffer.rootKey, entry.rootKey);
        EXPECT_EQ(buffer.sampleRate, entry.sampleRate);
        // A stored 16384 must come out as exactly 0.5, since a power of two scales a float without
        // rounding. Every 97th frame is enough to keep the test quick.
        for (int f = 0; f < entry.frameCount; f += 97)
            ASSERT_EQ(buffer.data[f], std::ldexp(static_cast<float>(entry.pcm[f]), -15));
    }
}

TEST(ReadSample, InterpolatesLinearlyAndEndsBeforeTheLastFrame) {
    SampleBuffer sample;
    sample.data = {0.0f, 1.0f, -1.0f, 0.5f, 0.25f};
    double position = 0.0;
    // The 9s show that silent frames are written as 0, not skipped.
    std::vector<float> out(8, 9.0f);
    readSample(&sample, position, 0.75, out.data(), 8);
    // Positions 0, 0.75, 1.5, 2.25, 3 and 3.75 are read; at 4.5 the integer part reaches the
    // last frame and the sample is over.
    const std::vector<float> expected = {0.0f, 0.75f, 0.0f, -1.0f + 1.5f * 0.25f, 0.5f,
                                         0.5f - 0.25f * 0.75f, 0.0f, 0.0f};
    for (int f = 0; f < 8; ++f) EXPECT_FLOAT_EQ(out[f], expected[f]) << f;
    EXPECT_EQ(position, -1.0);

    // Starting again from -1 must give silence, not wrap round to the beginning.
    std::fill(out.begin(), out.end(), 9.0f);
    readSample(&sample, position, 0.75, out.data(), 8);
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST(ReadSample, NoSampleOrAHugePositionGivesSilence) {
    SampleBuffer sample;
    sample.data = {0.5f, 0.5f, 0.5f};
    std::vector<float> out(4, 9.0f);
    double position = 0.0;
    readSample(nullptr, position, 1.0, out.data(), 4);
    for (float v : out) EXPECT_EQ(v, 0.0f);

    position = 1e300;
    readSample(&sample, position, 1.0, out.data(), 4);
    for (float v : out) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(position, -1.0);
}

}  // namespace
}  // namespace korvane
