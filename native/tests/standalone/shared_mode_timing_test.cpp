// Shared-mode stream arithmetic: durations and frames, the block a request gives, the
// low-latency engine period, buffer durations and the offered rates.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "named_case.h"
#include "standalone/shared_mode_timing.h"

namespace korvane::standalone {
namespace {

using testing::operator<<;

// Durations are in units of 100 nanoseconds, so 100000 is 10 ms. Durations round up because one
// frame at 48 kHz lasts 208.3 units: 208 would hold slightly less than the frame, 209 holds all of
// it.
TEST(SharedModeTiming, ConvertsDurationsToTheNearestFrameAndFramesUpToWholeUnits) {
    EXPECT_EQ(framesInDuration(48000, 100000), 480u) << "10 ms at 48 kHz";
    EXPECT_EQ(framesInDuration(44100, 100000), 441u);
    EXPECT_EQ(framesInDuration(44100, 30000), 132u) << "132.3 frames";
    EXPECT_EQ(framesInDuration(44100, 34000), 150u) << "149.94 frames";
    EXPECT_EQ(framesInDuration(48000, 0), 0u);
    EXPECT_EQ(durationOfFrames(48000, 480), 100000);
    EXPECT_EQ(durationOfFrames(48000, 1), 209) << "208.3 units, rounded up";
    EXPECT_EQ(durationOfFrames(44100, 441 + 256 * 2), 216100) << "216099.8 units, rounded up";
}

TEST(SharedModeTiming, BlockIsTheRequestCappedOrTheDefaultPeriod) {
    EXPECT_EQ(streamBlockFrames(10000, 48000, 100000), 4096u);
    EXPECT_EQ(streamBlockFrames(0, 48000, 100000), 480u);
    EXPECT_EQ(streamBlockFrames(256, 48000, 100000), 256u);
    // One unit is far less than half a frame and would round to 0, so the result is raised to 1.
    EXPECT_EQ(streamBlockFrames(0, 48000, 1), 1u) << "never an empty block";
}

// The inputs are in frames, and an expected period of 0 means that no low-latency period can be
// used.
struct PeriodCase {
    const char* name;
    std::uint32_t block, fundamental, minimum, maximum;
    std::uint32_t period;
};

class LowLatencyPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(LowLatencyPeriod, ClampsRoundsUpToTheFundamentalAndClampsAgain) {
    const PeriodCase& c = GetParam();
    EXPECT_EQ(lowLatencyPeriodFrames(c.block, c.fundamental, c.minimum, c.maximum), c.period);
}

// A block of 100 rounds up to 3 * 48 = 144. In RoundingPastTheMaximum, 470 rounds up to 480 and
// the second clamp brings it back to 470, though that is no multiple of 48. Without a fundamental,
// or with equal limits that leave no choice, the answer is 0.
INSTANTIATE_TEST_SUITE_P(
    Engines, LowLatencyPeriod,
    ::testing::Values(PeriodCase{"RoundsUp", 100, 48, 48, 480, 144},
                      PeriodCase{"AMultipleStays", 96, 48, 48, 480, 96},
                      PeriodCase{"BelowTheMinimum", 10, 48, 48, 480, 48},
                      PeriodCase{"AboveTheMaximum", 1000, 48, 48, 480, 480},
                      PeriodCase{"RoundingPastTheMaximum", 470, 48, 48, 470, 470},
                      PeriodCase{"NoFundamental", 100, 0, 48, 480, 0},
                      PeriodCase{"NoRange", 100, 48, 480, 480, 0}));

TEST(SharedModeTiming, BufferHoldsThePeriodAndTwoBlocksWhenDrivingTwiceBothOtherwise) {
    // With the flag set, 480 + 2 * 256 = 992 frames; without it, twice the sum, 2 * 736 = 1472.
    EXPECT_EQ(sharedBufferFrames(480, 256, true), 480u + 512u);
    EXPECT_EQ(sharedBufferFrames(480, 256, false), 2u * (480u + 256u));
}

TEST(SharedModeTiming, OffersTheCommonRatesUpTo192kHzWithTheCurrentOne) {
    const std::vector<std::uint32_t> common = {4000,  5512,  8000,  9600,  11025,
                                               16000, 22050, 32000, 44100, 48000,
                                               88200, 96000, 176400, 192000};
    EXPECT_EQ(endpointSampleRates(48000), common);
    std::vector<std::uint32_t> withOdd = common;
    // Index 10 lies between 48000 and 88200, so the odd rate must come back in sorted place. A
    // current rate that is already common, as in the first check, is not listed twice.
    withOdd.insert(withOdd.begin() + 10, 50000);
    EXPECT_EQ(endpointSampleRates(50000), withOdd);
    std::vector<std::uint32_t> withHigh = common;
    withHigh.push_back(384000);
    EXPECT_EQ(endpointSampleRates(384000), withHigh) << "a current rate above 192 kHz is kept";
}

}  // namespace
}  // namespace korvane::standalone
