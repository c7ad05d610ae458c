// The single-precision helpers against the library functions (and their lanes against the
// scalar), and the phase accumulator against a transcription of its integer steps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/fast_math.h"
#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/phase_accumulator.h"

namespace korvane {
namespace {

float relativeError(float value, double reference) {
    // The subtraction runs in double, so it adds no single-precision rounding of its own. The
    // reference must not be zero.
    return static_cast<float>(std::fabs((value - reference) / reference));
}

TEST(FastMath, MatchesTheLibraryToSinglePrecision) {
    std::mt19937 random(11);
    float worstExp2 = 0, worstLog = 0, worstTan = 0, worstSin = 0;
    for (int i = 0; i < 200000; ++i) {
        const float e = std::uniform_real_distribution<float>(-30.0f, 30.0f)(random);
        worstExp2 = std::max(worstExp2, relativeError(fastExp2(e), std::exp2(double(e))));
        // Drawing the exponent spreads x evenly over the octaves from 2^-20 to 2^24; a uniform
        // draw of x would almost never reach the small ones.
        const float x = std::exp2(std::uniform_real_distribution<float>(-20.0f, 24.0f)(random));
        // The logarithm crosses zero at 1, where even a tiny absolute error becomes a huge
        // relative one.
        if (std::fabs(x - 1.0f) > 1e-3f)
            worstLog = std::max(worstLog, relativeError(fastLog(x), std::log(double(x))));
        // The range stays off both ends: tan is 0 at 0, which cannot serve as a reference, and the
        // top is 0.499π, just short of the pole at π/2.
        const float angle = std::uniform_real_distribution<float>(1e-6f, 1.5676547f)(random);
        worstTan = std::max(worstTan, relativeError(fastTanQuarterTurn(angle), std::tan(double(angle))));
        const float s = std::uniform_real_distribution<float>(-1.5707963f, 1.5707963f)(random);
        worstSin = std::max(worstSin, relativeError(fastSinHalfTurn(s), std::sin(double(s))));
    }
    // About eight times the float epsilon of 1.19e-7.
    EXPECT_LT(worstExp2, 1e-6f);
    EXPECT_LT(worstLog, 1e-6f);
    EXPECT_LT(worstTan, 1e-6f);
    EXPECT_LT(worstSin, 1e-6f);
    EXPECT_NEAR(fastLog10(800.0f), 2.90309f, 1e-5f);
    EXPECT_NEAR(fastPow(3.0f, 0.5f), std::sqrt(3.0f), 1e-6f);
    // The limits: far beyond the range the value at the limit, never infinity or NaN.
    EXPECT_EQ(fastExp2(1000.0f), fastExp2(126.0f));
    // NaN must come out at the lower limit, the same side clampTo picks for it below.
    EXPECT_EQ(fastExp2(std::nanf("")), fastExp2(-126.0f));
}

TEST(FastMath, LanesGiveTheBitsOfTheScalar) {
    std::mt19937 random(13);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 50000; ++i) {
        Float4 e, x, angle, s;
        for (int l = 0; l < 4; ++l) {
            e[l] = -30.0f + 60.0f * unit(random);
            x[l] = std::exp2(-20.0f + 44.0f * unit(random));
            angle[l] = 1e-6f + 1.5676f * unit(random);
            s[l] = -1.5707963f + 3.1415926f * unit(random);
        }
        const Float4 exp2s = fastExp2(e), logs = fastLog(x), tans = fastTanQuarterTurn(angle),
                     sines = fastSinHalfTurn(s);
        for (int l = 0; l < 4; ++l) {
            // Compared without a tolerance, so a lane version that rounds differently in a single
            // step fails here.
            ASSERT_EQ(exp2s[l], fastExp2(e[l])) << e[l];
            ASSERT_EQ(logs[l], fastLog(x[l])) << x[l];
            ASSERT_EQ(tans[l], fastTanQuarterTurn(angle[l])) << angle[l];
            ASSERT_EQ(sines[l], fastSinHalfTurn(s[l])) << s[l];
        }
    }
}

TEST(Lanes, RoundingHelpersAgreeWithTheLibrary) {
    std::mt19937 random(5);
    // Ties come first: 0.5 goes to 0, but 1.5 and 2.5 both go to 2. 0.49999997 catches rounding
    // done as floor(x + 0.5), because that sum rounds up to 1. 8388607.5 is the last float with a
    // fractional part; from 2^23 on every float is whole.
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
        EXPECT_EQ(floorOf(splat(x))[1], std::floor(x)) << x;
        // Keeps the result inside a 32-bit integer, whose limit is about 2.147e9; this leaves out
        // ±1e20.
        if (std::fabs(x) < 2e9f) {
            EXPECT_EQ(toFloat(floorToInt(x)), std::floor(x)) << x;
        }
    }
    EXPECT_EQ(atLeast(std::nanf(""), 2.0f), 2.0f);
    EXPECT_EQ(atMost(std::nanf(""), 2.0f), 2.0f);
    // The lower bound has to be applied first: atLeast turns NaN into -1, which atMost keeps. The
    // other order would give 1.
    EXPECT_EQ(clampTo(std::nanf(""), -1.0f, 1.0f), -1.0f);
}

// The accumulator's steps transcribed with the library's rint and floor: r = inc - rint(inc),
// q = r 2^30, qi = floor(q), e = trunc((q - qi) 2^24), F += e with carry into P.
struct ReferencePhase {
    // phase counts 2^-30 of a cycle and stays in [0, 2^30); fraction counts 2^-24 of a phase unit
    // and stays in [0, 2^24).
    std::int64_t phase = 0, fraction = 0;
    void advance(float increment) {
        // Whole cycles drop out, leaving r in [-0.5, 0.5]; 2.6 becomes about -0.4.
        const float r = increment - std::rint(increment);
        const float q = r * 1073741824.0f;
        const float qi = std::floor(q);
        // For a tiny negative q, q - qi can round to 1, making e a full 2^24. The carry below
        // absorbs that.
        const auto e = static_cast<std::int64_t>((q - qi) * 16777216.0f);
        const std::int64_t sum = fraction + e;
        fraction = sum % 16777216;
        // The remainder of a negative number is negative in C++, hence the added 2^30 and the
        // second remainder. From phase 0, an increment of -0.25 gives -268435456, then 805306368,
        // which is 0.75 of a cycle.
        phase = ((phase + sum / 16777216 + static_cast<std::int64_t>(qi)) % 1073741824 +
                 1073741824) % 1073741824;
    }
};

TEST(Flush, ChangedByFlushNamesTheLanesTheFlushWouldChange) {
    // The smallest normal float, about 1.1755e-38, so 1e-38 below is subnormal and 2e-38 is not.
    const float min = std::numeric_limits<float>::min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Float4 values[] = {{0.0f, -0.0f, min, -min},
                             {std::nextafter(min, 1.0f), min / 8, -1e-40f, nan},
                             {1.0f, -3e-30f, 1e-38f, 2e-38f}};
    for (const Float4 x : values) {
        const Int4 changed = changedByFlush(x);
        const Float4 flushed = flushToZero(x);
        // Bits are compared because values would mislead: -0.0 equals 0.0, and NaN differs even
        // from itself.
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(changed[lane] != 0, bitsOf(flushed[lane]) != bitsOf(x[lane])) << x[lane];
    }
}

TEST(PhaseAccumulator, FollowsTheIntegerStepsOneSampleOrFourAtATime) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> increment(-3.0f, 3.0f);
    // Four oscillators, one of them steady; each advances one sample at a time and, from the
    // same increments, four consecutive samples at a time.
    for (int oscillator = 0; oscillator < 4; ++oscillator) {
        ReferencePhase reference;
        PhaseAccumulator single;
        PhaseAccumulatorRun run{PhaseAccumulator{}};
        for (int i = 0; i < 20000; i += 4) {
            Float4 inc;
            for (int l = 0; l < 4; ++l)
                inc[l] = oscillator == 0 ? 440.0f / 48000.0f : increment(random);
            // Lane l holds the phase after l + 1 advances, so it already includes its own
            // increment.
            const UInt4 phases = run.advance(PhaseStep4::split(inc));
            for (int l = 0; l < 4; ++l) {
                reference.advance(inc[l]);
                single.advance(inc[l]);
                ASSERT_EQ(std::int64_t(single.phase), reference.phase) << i;
                ASSERT_EQ(std::int64_t(single.fraction), reference.fraction) << i;
                ASSERT_EQ(phases[l], single.phase) << i;
            }
            // The lanes return only phases; the fraction carried into the next four samples is
            // visible only in the state.
            ASSERT_EQ(run.state().phase, single.phase);
            ASSERT_EQ(run.state().fraction, single.fraction);
        }
    }
    // Many samples of one step at once land where as many single advances do, for steps of
    // either sign and counts far beyond a cycle.
    for (const float inc : {440.0f / 48000.0f, -0.37f, 0.4999f, 2.6f}) {
        for (const std::uint64_t samples : {0ull, 1ull, 7ull, 100000ull}) {
            PhaseAccumulator stepped, jumped;
            stepped.start(123456789u);
            // Copied after start(), so both begin at the same nonzero phase.
            jumped = stepped;
            for (std::uint64_t i = 0; i < samples; ++i) stepped.advance(inc);
            // Over 100000 samples the fraction steps can add up to about 1.7e12, far more than 32
            // bits hold, and their carries must still reach the phase. A count of 0 must change
            // nothing.
            jumped.advance(PhaseStep::split(inc), samples);
            EXPECT_EQ(jumped.phase, stepped.phase) << inc << " " << samples;
            EXPECT_EQ(jumped.fraction, stepped.fraction) << inc << " " << samples;
        }
    }

    // The output is the top 24 of the 30 bits.
    PhaseAccumulator single;
    // The shift drops the low six bits, here 15, and leaves 2348810. A 24-bit integer converts to
    // float exactly, so the expected value has no rounding.
    single.start(150323855u);
    EXPECT_EQ(single.output(), float(150323855u >> 6) / 16777216.0f);
    // 440 Hz at 48 kHz after one second: 440 whole cycles, so back at the start within the
    // resolution of the fraction accumulator.
    PhaseAccumulator tone;
    for (int i = 0; i < 48000; ++i) tone.advance(440.0f / 48000.0f);
    // Uses the increment as rounded to float, 9842633 / 2^30. Over 48000 steps that falls 18560 /
    // 2^30, about 1.7e-5, short of 440 cycles, so the expected output is near 0.99998 and not 0.
    const double expected = std::fmod(48000.0 * (440.0f / 48000.0f), 1.0);
    EXPECT_NEAR(tone.output(), expected, 1e-6);
}

TEST(PhaseStep, TheSplitOfSmallIncrementsAgreesWithTheGeneralOne) {
    std::mt19937 random(9);
    // All increments lie in [0, 0.5], where rounding half to even gives 0 and no whole cycle has
    // to be removed. 2^-31 is half a phase unit, so it yields whole 0 and fraction 2^23.
    std::vector<float> increments = {0.0f, 0.5f, 0.49999997f, 1e-30f, 1.1920929e-7f,
                                     std::ldexp(1.0f, -31), 0.25f, 0.1f};
    for (int i = 0; i < 100000; ++i)
        increments.push_back(std::uniform_real_distribution<float>(0.0f, 0.5f)(random) *
                             std::exp2(std::uniform_real_distribution<float>(-24.0f, 0.0f)(random)));
    // The window of four moves one value at a time, and the bound keeps the lane load inside the
    // vector.
    for (std::size_t i = 0; i + 4 <= increments.size(); ++i) {
        const PhaseStep general = PhaseStep::split(increments[i]);
        const PhaseStep small = PhaseStep::splitSmall(increments[i]);
        ASSERT_EQ(small.whole, general.whole) << increments[i];
        ASSERT_EQ(small.fraction, general.fraction) << increments[i];
        // In lanes, each lane as the scalar.
        const Float4 lanes = loadLanes<Float4>(increments.data() + i);
        const PhaseStep4 lanesGeneral = PhaseStep4::split(lanes);
        const PhaseStep4 lanesSmall = PhaseStep4::splitSmall(lanes);
        // Lane 0 was loaded from increments[i], the value the scalar splits took.
        ASSERT_EQ(lanesGeneral.whole[0], general.whole);
        ASSERT_EQ(lanesGeneral.fraction[0], general.fraction);
        ASSERT_EQ(lanesSmall.whole[0], general.whole);
        ASSERT_EQ(lanesSmall.fraction[0], general.fraction);
    }
}

}  // namespace
}  // namespace korvane
