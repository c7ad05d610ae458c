#pragma once

// The oscillators' phase: a 30-bit integer phase in 2^-30 cycles with a 24-bit fraction
// accumulator below it (2^-54 cycles), so slow and fast oscillators keep their pitch exactly
// over hours. Only the increment is computed in floating point.
//
// Written for one oscillator one sample at a time (PhaseAccumulator) and a vector's width of
// consecutive samples at a time (BasicPhaseAccumulatorRun); both give the same bits.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

// An increment in the accumulator's integer units. Splitting it is the floating-point half of an
// advance; oscillators at a fixed rate split their increment once instead of every sample.
template <class Float, class Int>
struct BasicPhaseStep {
    Int whole{};     // 2^-30 cycles, -2^29 ... 2^29
    Int fraction{};  // 2^-54 cycles, 0 ... 2^24 - 1

    // increment in cycles per sample (any sign and size; whole cycles drop out). Not-a-number
    // and infinities, which have no phase, give no step rather than an undefined conversion.
    static BasicPhaseStep split(Float increment) {
        const Float r = increment - roundHalfEven(increment);  // ties to even; |r| <= 0.5
        const auto finite = absolute(r) <= 0.5f;
        if constexpr (std::is_same_v<Float, float>) {
            if (!finite) return {};
            return splitRemainder(r);
        } else {
            const BasicPhaseStep step = splitRemainder(keepLanes(r, finite));
            return {step.whole & finite, step.fraction & finite};
        }
    }

    // The same for an increment in [0, 0.5], where the nearest whole cycle is 0 (0.5 rounds to
    // even) and the floor of a part is its truncation: the common case of an oscillator below
    // half the rate, with less work.
    static BasicPhaseStep splitSmall(Float increment) {
        const Float q = increment * 1073741824.0f;  // 2^30
        const Int whole = truncToInt(q);
        return {whole, truncToInt((q - toFloat(whole)) * 16777216.0f)};  // 2^24
    }

private:
    // r in [-0.5, 0.5] cycles.
    static BasicPhaseStep splitRemainder(Float r) {
        const Float q = r * 1073741824.0f;  // 2^30
        const Int whole = floorToInt(q);
        return {whole, truncToInt((q - toFloat(whole)) * 16777216.0f)};  // 2^24
    }
};

// What is known of a run of increments: Small when every one lies in [0, 0.5] (splitSmall
// applies), Any otherwise.
enum class IncrementRange { Any, Small };

template <IncrementRange range, class Float>
auto splitIncrement(Float increment) {
    using Step = BasicPhaseStep<Float, IntLanes<Float>>;
    if constexpr (range == IncrementRange::Small)
        return Step::splitSmall(increment);
    else
        return Step::split(increment);
}

using PhaseStep = BasicPhaseStep<float, std::int32_t>;
using PhaseStep4 = BasicPhaseStep<Float4, Int4>;

struct PhaseAccumulator {
    std::uint32_t phase = 0;    // 30 bits, 2^-30 cycles
    std::int32_t fraction = 0;  // 24 bits, 2^-54 cycles

    // First sample after a state reset: the phase starts where it is told, with no advance.
    void start(std::uint32_t startPhase) {
        phase = startPhase;
        fraction = 0;
    }

    void advance(PhaseStep step) {
        const std::int32_t sum = fraction + step.fraction;
        fraction = sum & 0xFFFFFF;
        const std::int32_t carry = sum >> 24;
        phase = (phase + std::uint32_t(carry) + std::uint32_t(step.whole)) & 0x3FFFFFFFu;
    }

    // One sample at increment cycles per sample.
    void advance(float increment) { advance(PhaseStep::split(increment)); }

    // samples samples of the same step at once. The phase and fraction together count 2^-54
    // cycles modulo 2^54, and each advance adds the step's count: samples advances add it
    // samples times, which unsigned arithmetic does exactly modulo 2^64, and so modulo 2^54.
    void advance(PhaseStep step, std::uint64_t samples) {
        constexpr std::uint64_t kMask54 = (std::uint64_t{1} << 54) - 1;
        const std::uint64_t count = (std::uint64_t{phase} << 24) | std::uint32_t(fraction);
        const std::uint64_t perSample =
            (std::uint64_t(std::int64_t{step.whole}) << 24) + std::uint32_t(step.fraction);
        const std::uint64_t advanced = (count + samples * perSample) & kMask54;
        phase = static_cast<std::uint32_t>(advanced >> 24);
        fraction = static_cast<std::int32_t>(advanced & 0xFFFFFF);
    }

    // The phase in cycles, in [0, 1), from its top 24 bits.
    float output() const { return toFloat(std::int32_t(phase >> 6)) * 5.9604645e-8f; }  // 2^-24
};

// The lanes moved up by n (lane i + n gets lane i), zeros shifted in.
template <int n>
UInt4 shiftLanesUp(UInt4 x) {
#if defined(__SSE2__)
    return UInt4(_mm_slli_si128(__m128i(x), 4 * n));
#else
    UInt4 shifted{};
    for (int i = n; i < 4; ++i) shifted[i] = x[i - n];
    return shifted;
#endif
}
#if defined(__AVX2__)
template <int n, int... lane>
UInt8 shiftLanesUp(UInt8 x, std::integer_sequence<int, lane...>) {
    // Index i - n picks lane i - n of x; below 0, 8 + i picks one of the zeros.
    return __builtin_shufflevector(x, UInt8{}, (lane >= n ? lane - n : 8 + lane)...);
}
template <int n>
UInt8 shiftLanesUp(UInt8 x) {
    return shiftLanesUp<n>(x, std::make_integer_sequence<int, 8>());
}
#endif

// The running sum across the lanes: lane i gets lanes 0 to i (modulo 2^32).
inline UInt4 runningSum(UInt4 x) {
    x += shiftLanesUp<1>(x);
    return x + shiftLanesUp<2>(x);
}
#if defined(__AVX2__)
inline UInt8 runningSum(UInt8 x) {
    x += shiftLanesUp<1>(x);
    x += shiftLanesUp<2>(x);
    return x + shiftLanesUp<4>(x);
}
#endif

// The last lane in every lane.
inline UInt4 lastLaneEverywhere(UInt4 x) { return __builtin_shufflevector(x, x, 3, 3, 3, 3); }
#if defined(__AVX2__)
inline UInt8 lastLaneEverywhere(UInt8 x) {
    return __builtin_shufflevector(x, x, 7, 7, 7, 7, 7, 7, 7, 7);
}
#endif

// One oscillator's accumulator advanced a vector's width of consecutive samples at a time.
// Integer addition is associative, so the running sums of the steps give the same phases as
// single advances. The state is kept in every lane.
template <class U>
struct BasicPhaseAccumulatorRun {
    U phase{};
    U fraction{};

    BasicPhaseAccumulatorRun() = default;
    explicit BasicPhaseAccumulatorRun(const PhaseAccumulator& a)
        : phase(U{} + a.phase), fraction(U{} + std::uint32_t(a.fraction)) {}
    PhaseAccumulator state() const { return {phase[0], std::int32_t(fraction[0])}; }

    // The steps of consecutive samples, one per lane; returns the phase after each.
    template <class Step>
    U advance(Step steps) {
        return advanceBySums(runningSum(U(steps.whole)), runningSum(U(steps.fraction)));
    }

    // The same from the running sums of the steps' parts, for steps that repeat.
    U advanceBySums(U wholeSums, U fractionSums) {
        // Below 9 x 2^24 with the state's fraction, so the carries are the sum's top bits.
        const U fractions = fraction + fractionSums;
        const U phases = (phase + wholeSums + (fractions >> 24)) & 0x3FFFFFFFu;
        phase = lastLaneEverywhere(phases);
        fraction = lastLaneEverywhere(fractions & 0xFFFFFFu);
        return phases;
    }
};

// Four samples at a time, and as many as the widest lanes hold.
using PhaseAccumulatorRun = BasicPhaseAccumulatorRun<UInt4>;
using WidePhaseAccumulatorRun = BasicPhaseAccumulatorRun<UIntLanes<WideLanes>>;

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
