#pragma once

// Four-lane float and integer vectors (GCC/Clang vector extensions; SSE2 registers on x86-64)
// with the few lane-wise operations the oscillators and filters need. Every operation also has a
// scalar overload of the same name, so one template serves a single oscillator and a bank of
// four. Comparisons of vectors yield lane masks (all bits set where the condition holds).
//
// The rounding helpers avoid the library's floor and rint, which are function calls on baseline
// x86-64 (no SSE4.1 rounding instruction), and give the same results for every finite input.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::uint32_t UInt4 __attribute__((vector_size(16)));

inline Float4 splat(float x) { return Float4{x, x, x, x}; }

inline std::int32_t truncToInt(float x) { return static_cast<std::int32_t>(x); }
inline Int4 truncToInt(Float4 x) { return __builtin_convertvector(x, Int4); }
inline float toFloat(std::int32_t x) { return static_cast<float>(x); }
inline Float4 toFloat(Int4 x) { return __builtin_convertvector(x, Float4); }

inline float select(bool condition, float a, float b) { return condition ? a : b; }
inline Float4 select(Int4 mask, Float4 a, Float4 b) { return mask ? a : b; }

// A true condition as the integer to subtract: 1 for a scalar, a mask of -1 for a lane.
inline std::int32_t conditionAsMinusOne(bool condition) { return condition ? -1 : 0; }
inline Int4 conditionAsMinusOne(Int4 mask) { return mask; }

inline float absolute(float x) { return std::fabs(x); }
inline Float4 absolute(Float4 x) { return Float4(Int4(x) & 0x7FFFFFFF); }

// max and min that return the bound when x is not a number (these are exactly the SSE max and
// min instructions).
inline float atLeast(float x, float bound) { return x > bound ? x : bound; }
inline Float4 atLeast(Float4 x, Float4 bound) { return x > bound ? x : bound; }
inline float atMost(float x, float bound) { return x < bound ? x : bound; }
inline Float4 atMost(Float4 x, Float4 bound) { return x < bound ? x : bound; }
// clamp(x, low, high); not-a-number gives low.
inline float clampTo(float x, float low, float high) { return atLeast(atMost(x, high), low); }
inline Float4 clampTo(Float4 x, Float4 low, Float4 high) {
    return atLeast(atMost(x, high), low);
}

inline Float4 squareRoot(Float4 x) {
#if defined(__SSE2__)
    return Float4(_mm_sqrt_ps(__m128(x)));
#else
    return Float4{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}

inline constexpr float kTwoPow23 = 8388608.0f;

// Nearest integer, ties to even (as rint in the default rounding mode). Adding and removing
// 2^23 leaves no fraction bits; floats of magnitude 2^23 and above are whole already.
inline float roundHalfEven(float x) {
    const float magnitude = std::fabs(x);
    return magnitude < kTwoPow23 ? std::copysign((magnitude + kTwoPow23) - kTwoPow23, x) : x;
}
inline Float4 roundHalfEven(Float4 x) {
    const Float4 magnitude = absolute(x);
    const Int4 sign = Int4(x) & std::int32_t(0x80000000u);
    const Float4 rounded = Float4(Int4((magnitude + kTwoPow23) - kTwoPow23) | sign);
    return select(magnitude < kTwoPow23, rounded, x);
}

// floor(x) as an integer, for |x| < 2^31.
template <class F>
auto floorToInt(F x) {
    const auto truncated = truncToInt(x);
    return truncated + conditionAsMinusOne(toFloat(truncated) > x);
}

// floor(x) for every float.
inline float floorOf(float x) {
    return std::fabs(x) < kTwoPow23 ? toFloat(floorToInt(x)) : x;
}

}  // namespace korvane
