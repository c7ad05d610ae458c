#pragma once

// Hyperbolic tangent for the drive, several times faster than the C library's and at least as
// accurate: within 0.85 ulp of the exact value for every float (the library's tanhf is within
// about 2.2), odd, monotonic and never above 1 in magnitude.
//
// x·P(x²)/Q(x²) with P and Q of degree 4, a minimax fit of the relative error on [0, 9.01]
// (2.1e-8 before rounding), evaluated in double. Beyond ±9.01 tanh rounds to ±1 in float.

#include <algorithm>

namespace korvane {

// tanh(x)/divisor, rounded once.
inline float fastTanh(float x, float divisor = 1.0f) {
    const double c = std::clamp(double(x), -9.01, 9.01);
    const double c2 = c * c;
    const double p = c * (0.99999997942861294 +
                          c2 * (0.13380320597060324 +
                                c2 * (0.0034947493840421084 +
                                      c2 * (2.0595231528913713e-5 + c2 * 1.3335381194814684e-8))));
    const double q = 1.0 + c2 * (0.46713636091023064 +
                                 c2 * (0.025873794792312196 +
                                       c2 * (0.00032842609812098852 + c2 * 7.768685938513535e-7)));
    return float(p / (q * divisor));
}

}  // namespace korvane
