/*
 * Checks the fixed-point phase arithmetic: PhaseStep::split turns cycles per sample into whole
 * units of 2^-30 cycle and fraction units of 2^-54, and PhaseAccumulator adds such steps. One
 * cycle is therefore 2^30 phase units, and one phase unit is 2^24 fraction units.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/phase_accumulator.h"

namespace korvane {
namespace {

struct SplitCase {
    float increment;  // cycles per sample
    std::int32_t whole;
    std::int32_t fraction;
};

TEST(PhaseStep, SplitsAnIncrementIntoPhaseAndFractionUnits) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // A quarter cycle is 2^30 / 4 = 2^28. Increments that are not finite must give a zero step,
    // leaving the phase where it is.
    const SplitCase cases[] = {
        {0.25f, 1 << 28, 0},
        {1.25f, 1 << 28, 0},  // whole cycles drop out
        {-0.25f, -(1 << 28), 0},
        {0.75f, -(1 << 28), 0},             // nearest whole cycle is 1
        {std::ldexp(1.0f, -40), 0, 1 << 14},  // 2^-40 cycles: 2^14 units of 2^-54
        {std::ldexp(3.0f, -31), 1, 1 << 23},  // 1.5 units of 2^-30
        {kNaN, 0, 0},
        {kInf, 0, 0},
        {-kInf, 0, 0},
    };
    for (const SplitCase& c : cases) {
        const PhaseStep step = PhaseStep::split(c.increment);
        EXPECT_EQ(step.whole, c.whole) << c.increment;
        EXPECT_EQ(step.fraction, c.fraction) << c.increment;
    }
}

TEST(PhaseStep, FractionsCarryIntoThePhaseExactly) {
    PhaseAccumulator phase;
    const PhaseStep step = PhaseStep::split(std::ldexp(1.0f, -40));
    // Each step adds 2^14 fraction units, so 1023 of them stop 2^14 short of the 2^24 that carry;
    // the next one moves the phase to 1 and leaves no remainder.
    for (int n = 0; n < 1023; ++n) phase.advance(step);
    EXPECT_EQ(phase.phase, 0u);
    phase.advance(step);
    EXPECT_EQ(phase.phase, 1u);
    EXPECT_EQ(phase.fraction, 0);

    // Backwards through zero wraps within 30 bits, and the float path takes the same steps.
    PhaseAccumulator byFloat;
    for (int n = 0; n < 3; ++n) {
        phase.advance(PhaseStep::split(-0.25f));
        byFloat.advance(-0.25f);
    }
    // Starting from 1, three steps of -2^28 wrap to 2^30 - 3 * 2^28 + 1 = 2^28 + 1. byFloat starts
    // from 0, so it lacks the extra 1.
    EXPECT_EQ(phase.phase, (1u << 28) + 1u);
    EXPECT_EQ(byFloat.phase, 1u << 28);
    EXPECT_FLOAT_EQ(byFloat.output(), 0.25f);
}

}  // namespace
}  // namespace korvane
