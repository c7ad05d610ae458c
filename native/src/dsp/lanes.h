#pragma once

// Four-lane float and integer vectors (GCC/Clang vector extensions; SSE2 registers on x86-64)
// with the few lane-wise operations the oscillators and filters need. Every operation also has a
// scalar overload of the same name, so one template serves a single value and four lanes: four
// oscillators, two channels, or four consecutive samples. Comparisons of vectors yield lane masks
// (all bits set where the condition holds).
//
// The rounding helpers avoid the library's floor and rint, which are function calls on baseline
// x86-64 (no SSE4.1 rounding instruction), and give the same results for every finite input.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::uint32_t UInt4 __attribute__((vector_size(16)));

// The integer lanes that go with float lanes: std::int32_t for float, Int4 for Float4.
template <class F>
using IntLanes = std::conditional_t<std::is_same_v<F, float>, std::int32_t, Int4>;

// The number of lanes: 1 for a scalar, 4 for a vector.
template <class T>
inline constexpr int kLaneCount = static_cast<int>(sizeof(T) / sizeof(float));

inline Float4 splat(float x) { return Float4{x, x, x, x}; }

// x as a scalar or in every lane.
template <class F>
F allLanes(float x) {
    if constexpr (std::is_same_v<F, float>)
        return x;
    else
        return splat(x);
}

// Consecutive values from memory, any alignment: one value for a scalar, four for lanes.
template <class F>
F loadLanes(const float* p) {
    if constexpr (std::is_same_v<F, float>) {
        return *p;
    } else {
        Float4 x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
}
template <class I>
I loadLanes(const std::int32_t* p) {
    if constexpr (std::is_same_v<I, std::int32_t>) {
        return *p;
    } else {
        Int4 x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
}
inline void storeLanes(float* p, float x) { *p = x; }
inline void storeLanes(float* p, Float4 x) { std::memcpy(p, &x, sizeof x); }

// The passes that work on four consecutive samples at once: body.template operator()<Float4>(i)
// for each group of four frames from i, then body.template operator()<float>(i) for each frame
// left over, so that any frame count works without padding.
template <class Body>
void forEachFrameGroup(int frames, Body&& body) {
    int i = 0;
    for (; i + 4 <= frames; i += 4) body.template operator()<Float4>(i);
    for (; i < frames; ++i) body.template operator()<float>(i);
}

// The lane numbers 0, 1, 2, 3 (a scalar has only lane 0), as floats or integers.
template <class T>
T laneNumbers() {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, std::int32_t>)
        return T{};
    else
        return T{0, 1, 2, 3};
}

// Lane k, and the last lane.
inline float lane(float x, int) { return x; }
inline float lane(Float4 x, int k) { return x[k]; }
template <class F>
float lastLane(F x) {
    return lane(x, kLaneCount<F> - 1);
}

inline std::int32_t truncToInt(float x) { return static_cast<std::int32_t>(x); }
inline Int4 truncToInt(Float4 x) { return __builtin_convertvector(x, Int4); }
inline float toFloat(std::int32_t x) { return static_cast<float>(x); }
inline Float4 toFloat(Int4 x) { return __builtin_convertvector(x, Float4); }

// The bits of a float as an integer and back.
inline std::int32_t bitsOf(float x) {
    std::int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
inline Int4 bitsOf(Float4 x) { return Int4(x); }
inline float fromBits(std::int32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
inline Float4 fromBits(Int4 bits) { return Float4(bits); }

inline float select(bool condition, float a, float b) { return condition ? a : b; }
inline Float4 select(Int4 mask, Float4 a, Float4 b) { return mask ? a : b; }

// True when the condition holds in any lane.
inline bool anyLane(bool condition) { return condition; }
inline bool anyLane(Int4 mask) {
#if defined(__SSE2__)
    return _mm_movemask_ps(__m128(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// A true condition as the integer to subtract: 1 for a scalar, a mask of -1 for a lane.
inline std::int32_t conditionAsMinusOne(bool condition) { return condition ? -1 : 0; }
inline Int4 conditionAsMinusOne(Int4 mask) { return mask; }

// x in the lanes where mask is set, 0 elsewhere. Done as a float operation: on current x86
// cores a float result passed through an integer operation comes back a cycle late, which
// adds up in the recursions.
inline Float4 keepLanes(Float4 x, Int4 mask) {
#if defined(__SSE2__)
    return Float4(_mm_and_ps(__m128(x), _mm_castsi128_ps(__m128i(mask))));
#else
    return Float4(Int4(x) & mask);
#endif
}

inline float absolute(float x) { return std::fabs(x); }
inline Float4 absolute(Float4 x) { return keepLanes(x, Int4{} + 0x7FFFFFFF); }

// max and min that return the bound when x is not a number (these are exactly the SSE max and
// min instructions).
inline float atLeast(float x, float bound) { return x > bound ? x : bound; }
inline Float4 atLeast(Float4 x, Float4 bound) { return x > bound ? x : bound; }
inline Float4 atLeast(Float4 x, float bound) { return atLeast(x, splat(bound)); }
inline float atMost(float x, float bound) { return x < bound ? x : bound; }
inline Float4 atMost(Float4 x, Float4 bound) { return x < bound ? x : bound; }
inline Float4 atMost(Float4 x, float bound) { return atMost(x, splat(bound)); }
// clamp(x, low, high); not-a-number gives low.
inline float clampTo(float x, float low, float high) { return atMost(atLeast(x, low), high); }
inline Float4 clampTo(Float4 x, Float4 low, Float4 high) { return atMost(atLeast(x, low), high); }
inline Float4 clampTo(Float4 x, float low, float high) {
    return clampTo(x, splat(low), splat(high));
}

inline float squareRoot(float x) { return std::sqrt(x); }
inline Float4 squareRoot(Float4 x) {
#if defined(__SSE2__)
    return Float4(_mm_sqrt_ps(__m128(x)));
#else
    return Float4{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}

// Lane k of x in every lane.
template <int k>
Float4 broadcastLane(Float4 x) {
    return __builtin_shufflevector(x, x, k, k, k, k);
}
// {a0, b0, a1, b1} and {a2, b2, a3, b3}.
inline Float4 interleaveLow(Float4 a, Float4 b) {
    return __builtin_shufflevector(a, b, 0, 4, 1, 5);
}
inline Float4 interleaveHigh(Float4 a, Float4 b) {
    return __builtin_shufflevector(a, b, 2, 6, 3, 7);
}

// {a3, b0, b1, b2}: b's lanes moved up by one with a's last lane in front, as when a and b
// hold consecutive samples.
inline Float4 lastThenFirstThree(Float4 a, Float4 b) {
#if defined(__SSE2__)
    const __m128 front = _mm_shuffle_ps(__m128(a), __m128(b), _MM_SHUFFLE(0, 0, 3, 3));
    return Float4(_mm_shuffle_ps(front, __m128(b), _MM_SHUFFLE(2, 1, 2, 0)));
#else
    return __builtin_shufflevector(a, b, 3, 4, 5, 6);
#endif
}

// Rows to columns: afterwards lane j of row i holds what lane i of row j held.
inline void transpose(Float4& r0, Float4& r1, Float4& r2, Float4& r3) {
    const Float4 t0 = interleaveLow(r0, r1);   // r00 r10 r01 r11
    const Float4 t1 = interleaveLow(r2, r3);   // r20 r30 r21 r31
    const Float4 t2 = interleaveHigh(r0, r1);  // r02 r12 r03 r13
    const Float4 t3 = interleaveHigh(r2, r3);  // r22 r32 r23 r33
    r0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    r1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    r2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    r3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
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
inline float floorOf(float x) { return std::fabs(x) < kTwoPow23 ? toFloat(floorToInt(x)) : x; }
inline Float4 floorOf(Float4 x) {
    // Lanes of 2^23 and above are whole already; the clamp keeps their conversion in range.
    const Float4 limited = clampTo(x, -kTwoPow23, kTwoPow23);
    return select(absolute(x) < kTwoPow23, toFloat(floorToInt(limited)), x);
}

}  // namespace korvane
