/*
 * Compares fastTanh with the library's tanh, first for accuracy and then for shape. The accuracy
 * test sweeps float bit patterns and scales each error by ulpOf. The shape test walks an even grid
 * for order, bound and symmetry, then tries zeros, tiny, huge and infinite values and NaN.
 */
#include "dsp/fast_tanh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane {
namespace {

// One unit in the last place of the float nearest to v.
double ulpOf(double v) {
    // Stepping upward from the magnitude takes the wider gap at a power of two: 1.0 gives 2^-23,
    // though floats just below it lie 2^-24 apart.
    const float f = float(std::fabs(v));
    return f == 0.0f ? std::numeric_limits<float>::denorm_min()
                     : std::nextafter(f, std::numeric_limits<float>::infinity()) - f;
}

TEST(FastTanh, StaysWithinOneUlpOfTanhAcrossEveryMagnitude) {
    // Every 997th float from 0 to 12 (tanh is exactly ±1 in float well before), both signs,
    // plain and divided by the drive's square roots.
    const std::uint32_t last = std::bit_cast<std::uint32_t>(12.0f);
    for (const float divisor : {1.0f, std::sqrt(7.0f), 2.0f}) {
        double worst = 0.0;
        float worstAt = 0.0f;
        // Bit patterns of positive floats rise with their values, so this samples each power of
        // two equally, about 8400 points apiece, denormals included.
        for (std::uint32_t bits = 0; bits <= last; bits += 997) {
            for (const float x : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
                const double exact = std::tanh(double(x)) / divisor;
                const double error = std::fabs(fastTanh(x, divisor) - exact) / ulpOf(exact);
                if (error > worst) {
                    worst = error;
                    worstAt = x;
                }
            }
        }
        EXPECT_LE(worst, 1.0) << "divisor " << divisor << ", worst at " << worstAt;
    }
}

TEST(FastTanh, IsOddMonotonicAndBoundedWithTheLibrarysSpecialValues) {
    float previous = -1.0f;
    for (float x = -10.0f; x <= 10.0f; x += 0.001f) {
        const float y = fastTanh(x);
        // Equality has to pass, because the result stays flat at -1 and 1 near the ends of the
        // grid.
        ASSERT_GE(y, previous) << x;
        ASSERT_LE(std::fabs(y), 1.0f) << x;
        ASSERT_EQ(fastTanh(-x), -y) << x;
        previous = y;
    }
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const float x : {0.0f, -0.0f, 1e-30f, -1e-30f, 1e30f, -1e30f, kInf, -kInf})
        EXPECT_EQ(fastTanh(x), std::tanh(x)) << x;
    // -0.0f == 0.0f holds, so the comparison above cannot see a lost sign.
    EXPECT_TRUE(std::signbit(fastTanh(-0.0f)));
    EXPECT_TRUE(std::isnan(fastTanh(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace korvane
