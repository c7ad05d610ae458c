#pragma once

// Four-lane float and integer vectors (GCC/Clang vector extensions; SSE2 registers on x86-64),
// and eight-lane ones where the instruction set has AVX2, with the few lane-wise operations the
// oscillators and filters need. Every operation also has a scalar overload of the same name, so
// one template serves a single value and a vector's lanes: four oscillators, two channels, or
// consecutive samples. Comparisons of vectors yield lane masks (all bits set where the condition
// holds).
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
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::uint32_t UInt4 __attribute__((vector_size(16)));
#if defined(__AVX2__)
// Eight lanes, where the instruction set has registers that wide.
typedef float Float8 __attribute__((vector_size(32)));
typedef std::int32_t Int8 __attribute__((vector_size(32)));
typedef std::uint32_t UInt8 __attribute__((vector_size(32)));
#endif

// The float vectors: Float4, and Float8 where there is one.
#if defined(__AVX2__)
template <class F>
concept FloatLanes = std::is_same_v<F, Float4> || std::is_same_v<F, Float8>;
#else
template <class F>
concept FloatLanes = std::is_same_v<F, Float4>;
#endif

// The number of lanes: 1 for a scalar, 4 or 8 for a vector.
template <class T>
inline constexpr int kLaneCount = static_cast<int>(sizeof(T) / sizeof(float));

// The integer lanes that go with float lanes: std::int32_t for float, Int4 for Float4, Int8 for
// Float8.
template <class F>
struct IntLanesOf {
    using type = std::int32_t;
};
template <>
struct IntLanesOf<Float4> {
    using type = Int4;
};
#if defined(__AVX2__)
template <>
struct IntLanesOf<Float8> {
    using type = Int8;
};
#endif
template <class F>
using IntLanes = typename IntLanesOf<F>::type;

// The unsigned integer lanes that go with float lanes: UInt4 for Float4, UInt8 for Float8.
template <class F>
using UIntLanes = std::conditional_t<std::is_same_v<F, Float4>, UInt4,
#if defined(__AVX2__)
                                     std::conditional_t<std::is_same_v<F, Float8>, UInt8, void>
#else
                                     void
#endif
                                     >;

// The widest float vector of the instruction set the code is compiled for: the passes over
// frames take this many at a time.
#if defined(__AVX2__)
using WideLanes = Float8;
#else
using WideLanes = Float4;
#endif

inline Float4 splat(float x) { return Float4{x, x, x, x}; }

// x as a scalar or in every lane.
template <class F>
F allLanes(float x) {
    if constexpr (std::is_same_v<F, float>)
        return x;
    else if constexpr (std::is_same_v<F, Float4>)
        return splat(x);
    else
        return F{x, x, x, x, x, x, x, x};
}

// Consecutive values from memory, any alignment: one value for a scalar, a vector's for lanes.
template <class F>
F loadLanes(const float* p) {
    if constexpr (std::is_same_v<F, float>) {
        return *p;
    } else {
        F x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
}
template <class I>
I loadLanes(const std::int32_t* p) {
    if constexpr (std::is_same_v<I, std::int32_t>) {
        return *p;
    } else {
        I x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
}
inline void storeLanes(float* p, float x) { *p = x; }
template <FloatLanes F>
void storeLanes(float* p, F x) {
    std::memcpy(p, &x, sizeof x);
}

// The passes that work on consecutive samples side by side: body.template operator()<V>(i)
// with V the vector type Lanes for each group of frames from i, then with V float for each
// frame left over, so that any frame count works without padding.
template <class Lanes = WideLanes, class Body>
void forEachFrameGroup(int frames, Body&& body) {
    constexpr int kLanes = kLaneCount<Lanes>;
    int i = 0;
    for (; i + kLanes <= frames; i += kLanes) body.template operator()<Lanes>(i);
    for (; i < frames; ++i) body.template operator()<float>(i);
}

// The lane numbers 0, 1, 2, ... (a scalar has only lane 0), as floats or integers.
template <class T>
T laneNumbers() {
    if constexpr (kLaneCount<T> == 1)
        return T{};
    else if constexpr (kLaneCount<T> == 4)
        return T{0, 1, 2, 3};
    else
        return T{0, 1, 2, 3, 4, 5, 6, 7};
}

// Lane k, and the last lane.
inline float lane(float x, int) { return x; }
template <FloatLanes F>
float lane(F x, int k) {
    return x[k];
}
template <class F>
float lastLane(F x) {
    return lane(x, kLaneCount<F> - 1);
}

// table[index], lane by lane.
inline float gather(const float* table, std::int32_t index) { return table[index]; }
template <class I>
auto gather(const float* table, I index) {
    std::conditional_t<sizeof(I) == sizeof(Float4), Float4, WideLanes> x;
    for (int k = 0; k < kLaneCount<I>; ++k) x[k] = table[index[k]];
    return x;
}

inline std::int32_t truncToInt(float x) { return static_cast<std::int32_t>(x); }
template <FloatLanes F>
IntLanes<F> truncToInt(F x) {
    return __builtin_convertvector(x, IntLanes<F>);
}
inline float toFloat(std::int32_t x) { return static_cast<float>(x); }
inline Float4 toFloat(Int4 x) { return __builtin_convertvector(x, Float4); }
#if defined(__AVX2__)
inline Float8 toFloat(Int8 x) { return __builtin_convertvector(x, Float8); }
#endif

// The bits of a float as an integer and back.
inline std::int32_t bitsOf(float x) {
    std::int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
template <FloatLanes F>
IntLanes<F> bitsOf(F x) {
    return IntLanes<F>(x);
}
inline float fromBits(std::int32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
inline Float4 fromBits(Int4 bits) { return Float4(bits); }
#if defined(__AVX2__)
inline Float8 fromBits(Int8 bits) { return Float8(bits); }
#endif

inline float select(bool condition, float a, float b) { return condition ? a : b; }
template <FloatLanes F>
F select(IntLanes<F> mask, F a, F b) {
    return mask ? a : b;
}

// True when the condition holds in any lane.
inline bool anyLane(bool condition) { return condition; }
inline bool anyLane(Int4 mask) {
#if defined(__SSE2__)
    return _mm_movemask_ps(__m128(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}
#if defined(__AVX2__)
inline bool anyLane(Int8 mask) { return _mm256_movemask_ps(__m256(mask)) != 0; }
#endif

// A true condition as the integer to subtract: 1 for a scalar, a mask of -1 for a lane.
inline std::int32_t conditionAsMinusOne(bool condition) { return condition ? -1 : 0; }
inline Int4 conditionAsMinusOne(Int4 mask) { return mask; }
#if defined(__AVX2__)
inline Int8 conditionAsMinusOne(Int8 mask) { return mask; }
#endif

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
#if defined(__AVX2__)
inline Float8 keepLanes(Float8 x, Int8 mask) {
    return Float8(_mm256_and_ps(__m256(x), _mm256_castsi256_ps(__m256i(mask))));
}
#endif

inline float absolute(float x) { return std::fabs(x); }
template <FloatLanes F>
F absolute(F x) {
    return keepLanes(x, IntLanes<F>{} + 0x7FFFFFFF);
}

// max and min that return the bound when x is not a number (these are exactly the SSE max and
// min instructions).
inline float atLeast(float x, float bound) { return x > bound ? x : bound; }
template <FloatLanes F>
F atLeast(F x, F bound) {
    return x > bound ? x : bound;
}
template <FloatLanes F>
F atLeast(F x, float bound) {
    return atLeast(x, allLanes<F>(bound));
}
inline float atMost(float x, float bound) { return x < bound ? x : bound; }
template <FloatLanes F>
F atMost(F x, F bound) {
    return x < bound ? x : bound;
}
template <FloatLanes F>
F atMost(F x, float bound) {
    return atMost(x, allLanes<F>(bound));
}
// clamp(x, low, high); not-a-number gives low.
inline float clampTo(float x, float low, float high) { return atMost(atLeast(x, low), high); }
template <FloatLanes F>
F clampTo(F x, F low, F high) {
    return atMost(atLeast(x, low), high);
}
template <FloatLanes F>
F clampTo(F x, float low, float high) {
    return clampTo(x, allLanes<F>(low), allLanes<F>(high));
}

inline float squareRoot(float x) { return std::sqrt(x); }
inline Float4 squareRoot(Float4 x) {
#if defined(__SSE2__)
    return Float4(_mm_sqrt_ps(__m128(x)));
#else
    return Float4{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}
#if defined(__AVX2__)
inline Float8 squareRoot(Float8 x) { return Float8(_mm256_sqrt_ps(__m256(x))); }
#endif

// Whether each of the frames values from x equals value (none equals a not-a-number value).
inline bool allEqual(const float* x, int frames, float value) {
    const Float4 lanes = splat(value);
    Int4 differs{};
    int i = 0;
    for (; i + 4 <= frames; i += 4) differs |= loadLanes<Float4>(x + i) != lanes;
    bool equal = !anyLane(differs);
    for (; i < frames; ++i) equal = equal && x[i] == value;
    return equal;
}

// Whether each of the frames values from x lies within [-limit, limit] (none that is not a
// number does).
inline bool allWithin(const float* x, int frames, float limit) {
    Int4 outside{};
    int i = 0;
    for (; i + 4 <= frames; i += 4) outside |= ~(absolute(loadLanes<Float4>(x + i)) <= limit);
    bool within = !anyLane(outside);
    for (; i < frames; ++i) within = within && absolute(x[i]) <= limit;
    return within;
}

// Whether every x[i] equals x[0] (so a not-a-number x[0] is constant only alone): a pitch or a
// control that holds still through a run of frames.
inline bool isConstant(const float* x, int frames) {
    return frames < 2 || allEqual(x + 1, frames - 1, x[0]);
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

// {a3, b0, b1, b2}: b's lanes moved up by one with a's last lane in front. When a and b hold
// consecutive samples, each lane gets the sample before its own.
inline Float4 oneSampleEarlier(Float4 a, Float4 b) {
#if defined(__SSE2__)
    const __m128 front = _mm_shuffle_ps(__m128(a), __m128(b), _MM_SHUFFLE(0, 0, 3, 3));
    return Float4(_mm_shuffle_ps(front, __m128(b), _MM_SHUFFLE(2, 1, 2, 0)));
#else
    return __builtin_shufflevector(a, b, 3, 4, 5, 6);
#endif
}
#if defined(__AVX2__)
// The same for eight lanes: {a7, b0, ..., b6}.
inline Float8 oneSampleEarlier(Float8 a, Float8 b) {
    return __builtin_shufflevector(a, b, 7, 8, 9, 10, 11, 12, 13, 14);
}
#endif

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
template <FloatLanes F>
F roundHalfEven(F x) {
    using I = IntLanes<F>;
    const F magnitude = absolute(x);
    const I sign = I(x) & std::int32_t(0x80000000u);
    const F rounded = F(I((magnitude + kTwoPow23) - kTwoPow23) | sign);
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
template <FloatLanes F>
F floorOf(F x) {
    // Lanes of 2^23 and above are whole already; the clamp keeps their conversion in range.
    const F limited = clampTo(x, -kTwoPow23, kTwoPow23);
    return select(absolute(x) < kTwoPow23, toFloat(floorToInt(limited)), x);
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
