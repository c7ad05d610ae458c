// The single-precision helpers against the library functions, and the phase accumulator
// against a transcription of its integer steps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "dsp/fast_math.h"
#include "dsp/lanes.h"
#include "dsp/phase_accumulator.h"

namespace korvane {
namespace {

float relativeError(float value, double reference) {
    return static_cast<float>(std::fabs((value - reference) / reference));
}

TEST(FastMath, MatchesTheLibraryToSinglePrecision) {
    std::mt19937 random(11);
    float worstExp2 = 0, worstLog = 0, worstTan = 0, worstSin = 0;
    for (int i = 0; i < 200000; ++i) {
        const float e = std::uniform_real_distribution<float>(-30.0f, 30.0f)(random);
        worstExp2 = std::max(worstExp2, relativeError(fastExp2(e), std::exp2(double(e))));
        const float x = std::exp2(std::uniform_real_distribution<float>(-20.0f, 24.0f)(random));
        if (std::fabs(x - 1.0f) > 1e-3f)
            worstLog = std::max(worstLog, relativeError(fastLog(x), std::log(double(x))));
        const float angle = std::uniform_real_distribution<float>(1e-6f, 1.5676547f)(random);
        worstTan = std::max(worstTan, relativeError(fastTanQuarterTurn(angle), std::tan(double(angle))));
        const float s = std::uniform_real_distribution<float>(-1.5707963f, 1.5707963f)(random);
        worstSin = std::max(worstSin, relativeError(fastSinHalfTurn(s), std::sin(double(s))));
    }
    EXPECT_LT(worstExp2, 1e-6f);
    EXPECT_LT(worstLog, 1e-6f);
    EXPECT_LT(worstTan, 1e-6f);
    EXPECT_LT(worstSin, 1e-6f);
    EXPECT_NEAR(fastLog10(800.0f), 2.90309f, 1e-5f);
    EXPECT_NEAR(fastPow(3.0f, 0.5f), std::sqrt(3.0f), 1e-6f);
    // The limits: far beyond the range the value at the limit, never infinity or NaN.
    EXPECT_EQ(fastExp2(1000.0f), fastExp2(126.0f));
    EXPECT_EQ(fastExp2(std::nanf("")), fastExp2(-126.0f));
}

TEST(Lanes, RoundingHelpersAgreeWithTheLibrary) {
    std::mt19937 random(5);
    std::vector<float> values = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.5f, 0.49999997f, -0.0f,
                                 8388607.5f, 8388608.0f, 1e20f, -1e20f, 3.0f, -3.0f};
    for (int i = 0; i < 100000; ++i)
        values.push_back(std::uniform_real_distribution<float>(-1e6f, 1e6f)(random) *
                         std::exp2(std::uniform_real_distribution<float>(-20.0f, 0.0f)(random)));
    for (const float x : values) {
        EXPECT_EQ(roundHalfEven(x), std::rint(x)) << x;
        EXPECT_EQ(floorOf(x), std::floor(x)) << x;
        const Float4 lanes = roundHalfEven(splat(x));
        EXPECT_EQ(lanes[2], std::rint(x)) << x;
        if (std::fabs(x) < 2e9f) {
            EXPECT_EQ(toFloat(floorToInt(x)), std::floor(x)) << x;
        }
    }
    EXPECT_EQ(atLeast(std::nanf(""), 2.0f), 2.0f);
    EXPECT_EQ(atMost(std::nanf(""), 2.0f), 2.0f);
    EXPECT_EQ(clampTo(std::nanf(""), -1.0f, 1.0f), -1.0f);
}

// The accumulator's steps transcribed with the library's rint and floor: r = inc - rint(inc),
// q = r 2^30, qi = floor(q), e = trunc((q - qi) 2^24), F += e with carry into P.
struct ReferencePhase {
    std::int64_t phase = 0, fraction = 0;
    void advance(float increment) {
        const float r = increment - std::rint(increment);
        const float q = r * 1073741824.0f;
        const float qi = std::floor(q);
        const auto e = static_cast<std::int64_t>((q - qi) * 16777216.0f);
        const std::int64_t sum = fraction + e;
        fraction = sum % 16777216;
        phase = ((phase + sum / 16777216 + static_cast<std::int64_t>(qi)) % 1073741824 +
                 1073741824) % 1073741824;
    }
};

TEST(PhaseAccumulator, FollowsTheIntegerStepsInOneAndFourLanes) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> increment(-3.0f, 3.0f);
    ReferencePhase reference[4];
    PhaseAccumulator4 lanes;
    PhaseAccumulator single;
    for (int i = 0; i < 20000; ++i) {
        Float4 inc;
        for (int l = 0; l < 4; ++l) {
            inc[l] = l == 0 ? 440.0f / 48000.0f : increment(random);
            reference[l].advance(inc[l]);
        }
        single.advance(inc[1]);
        lanes.advance(inc);
        for (int l = 0; l < 4; ++l) {
            ASSERT_EQ(std::int64_t(lanes.phase[l]), reference[l].phase) << i;
            ASSERT_EQ(std::int64_t(lanes.fraction[l]), reference[l].fraction) << i;
        }
        ASSERT_EQ(single.phase, lanes.phase[1]);
    }
    // The output is the top 24 of the 30 bits.
    single.start(150323855u);
    EXPECT_EQ(single.output(), float(150323855u >> 6) / 16777216.0f);
    // 440 Hz at 48 kHz after one second: 440 whole cycles, so back at the start within the
    // resolution of the fraction accumulator.
    PhaseAccumulator tone;
    for (int i = 0; i < 48000; ++i) tone.advance(440.0f / 48000.0f);
    const double expected = std::fmod(48000.0 * (440.0f / 48000.0f), 1.0);
    EXPECT_NEAR(tone.output(), expected, 1e-6);
}

}  // namespace
}  // namespace korvane
