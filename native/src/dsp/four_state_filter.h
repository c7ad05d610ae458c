#pragma once

// Both voice filters have four states per channel, and their new states and output are linear
// in the old states and the input, with coefficients that move every sample. Written as their
// formulas, one sample's update is a long chain of dependent operations (the acid filter's is
// some forty deep), and that chain, not the arithmetic, would set the filter's speed.
//
// So the update runs in two parts. First, with no dependence on the signal, the filter's
// formulas are evaluated on unit values (each state 1 in turn, then the input 1) for four
// samples at once; the results are each sample's linear map. Then the map is applied sample by
// sample: four products and a sum per state, the only part that waits for the previous sample.
// Mathematically this is the same update; only the rounding differs.

#include <utility>

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

// A filter's new states and its output for one sample, from its formulas.
template <class V>
struct FourStateResult {
    V states[4];
    V output;
};

// One sample's map.
struct FourStateMap {
    Float4 fromState[4];  // the new states (lanes 0 to 3) for a unit value of state j
    Float4 fromInput;     // the new states for a unit input
    // The output's weights of the states in pairs of lanes, to combine two channels at once:
    // {c1, c1, c2, c2} and {c3, c3, c4, c4}, and the input's weight in every lane.
    Float4 outputLow, outputHigh, outputFromInput;
};

// One quantity of a filter's formulas as its weights of the five unit values (each state 1 in
// turn, then the input 1), consecutive samples in the lanes V of each weight. Only the weights
// in mask can be non-zero; the others are known to be zero at compile time and cost nothing (a
// state enters only some of the formulas). Evaluated this way, the formulas run for all five
// unit values side by side, five independent chains instead of five long ones in a row.
template <unsigned mask, class V = Float4>
struct UnitWeights {
    V of[5];

    static constexpr bool has(int j) { return (mask >> j) & 1u; }

    // As a quantity with more possible weights, the new ones 0.
    template <unsigned wider>
    operator UnitWeights<wider, V>() const {
        static_assert((mask & ~wider) == 0);
        UnitWeights<wider, V> r;
        forEachUnit([&]<int j>() {
            if constexpr (UnitWeights<wider, V>::has(j)) r.of[j] = has(j) ? of[j] : V{};
        });
        return r;
    }

    // f.template operator()<j>() for j = 0 ... 4, at compile time.
    template <class F>
    static void forEachUnit(F&& f) {
        [&]<int... j>(std::integer_sequence<int, j...>) { (f.template operator()<j>(), ...); }
        (std::make_integer_sequence<int, 5>{});
    }
};

inline constexpr unsigned kAllUnits = 31;
template <class V = Float4>
using AllUnitWeights = UnitWeights<kAllUnits, V>;

// Unit value j: weight 1 of itself.
template <int j, class V>
UnitWeights<1u << j, V> unitValue() {
    UnitWeights<1u << j, V> u;
    u.of[j] = allLanes<V>(1.0f);
    return u;
}

template <unsigned a, unsigned b, class V>
UnitWeights<a | b, V> operator+(const UnitWeights<a, V>& x, const UnitWeights<b, V>& y) {
    using A = UnitWeights<a, V>;
    using B = UnitWeights<b, V>;
    UnitWeights<a | b, V> r;
    UnitWeights<a | b, V>::forEachUnit([&]<int j>() {
        if constexpr (A::has(j) && B::has(j))
            r.of[j] = x.of[j] + y.of[j];
        else if constexpr (A::has(j))
            r.of[j] = x.of[j];
        else if constexpr (B::has(j))
            r.of[j] = y.of[j];
    });
    return r;
}
template <unsigned a, unsigned b, class V>
UnitWeights<a | b, V> operator-(const UnitWeights<a, V>& x, const UnitWeights<b, V>& y) {
    using A = UnitWeights<a, V>;
    using B = UnitWeights<b, V>;
    UnitWeights<a | b, V> r;
    UnitWeights<a | b, V>::forEachUnit([&]<int j>() {
        if constexpr (A::has(j) && B::has(j))
            r.of[j] = x.of[j] - y.of[j];
        else if constexpr (A::has(j))
            r.of[j] = x.of[j];
        else if constexpr (B::has(j))
            r.of[j] = -y.of[j];
    });
    return r;
}
// Times a coefficient (the samples' values) or a constant.
template <unsigned a, class V, class K>
UnitWeights<a, V> operator*(const UnitWeights<a, V>& x, K k) {
    UnitWeights<a, V> r;
    UnitWeights<a, V>::forEachUnit([&]<int j>() {
        if constexpr (UnitWeights<a, V>::has(j)) r.of[j] = x.of[j] * k;
    });
    return r;
}
template <unsigned a, class V, class K>
UnitWeights<a, V> operator*(K k, const UnitWeights<a, V>& x) {
    return x * k;
}

// Lanes 4q to 4q + 3 of x.
inline Float4 quarter(Float4 x, int) { return x; }
#if defined(__AVX2__)
inline Float4 quarter(Float8 x, int q) {
    return Float4(q == 0 ? _mm256_castps256_ps128(__m256(x)) : _mm256_extractf128_ps(__m256(x), 1));
}
#endif

// The maps of consecutive samples (one per lane of V) from the filter's formulas:
// formulas(s1, s2, s3, s4, input) returns FourStateResult<AllUnitWeights<V>>.
template <class V, class Formulas>
void buildFourStateMaps(const Formulas& formulas, FourStateMap* maps) {
    const FourStateResult<AllUnitWeights<V>> unit =
        formulas(unitValue<0, V>(), unitValue<1, V>(), unitValue<2, V>(), unitValue<3, V>(),
                 unitValue<4, V>());

    // Lanes are samples here; the map wants the four new states of one sample in one vector.
    for (int q = 0; q < kLaneCount<V> / 4; ++q) {
        FourStateMap* quarterMaps = maps + 4 * q;
        AllUnitWeights<V>::forEachUnit([&]<int j>() {
            Float4 s[4] = {quarter(unit.states[0].of[j], q), quarter(unit.states[1].of[j], q),
                           quarter(unit.states[2].of[j], q), quarter(unit.states[3].of[j], q)};
            transpose(s[0], s[1], s[2], s[3]);
            for (int i = 0; i < 4; ++i) {
                if constexpr (j < 4) quarterMaps[i].fromState[j] = s[i];
                else quarterMaps[i].fromInput = s[i];
            }
        });
        Float4 weights[4] = {quarter(unit.output.of[0], q), quarter(unit.output.of[1], q),
                             quarter(unit.output.of[2], q), quarter(unit.output.of[3], q)};
        transpose(weights[0], weights[1], weights[2], weights[3]);
        for (int i = 0; i < 4; ++i) {
            quarterMaps[i].outputLow = interleaveLow(weights[i], weights[i]);
            quarterMaps[i].outputHigh = interleaveHigh(weights[i], weights[i]);
        }
        const Float4 fromInput = quarter(unit.output.of[4], q);
        quarterMaps[0].outputFromInput = broadcastLane<0>(fromInput);
        quarterMaps[1].outputFromInput = broadcastLane<1>(fromInput);
        quarterMaps[2].outputFromInput = broadcastLane<2>(fromInput);
        quarterMaps[3].outputFromInput = broadcastLane<3>(fromInput);
    }
}

// The states of both channels, each channel's four states in the lanes of a vector.
struct FourStateFilter {
    Float4 left{};
    Float4 right{};

    // One sample: input holds the left and right inputs in lanes 0 and 1; so does the result.
    // A state whose magnitude reaches stateLimit, or that is not a number, restarts at 0.
    Float4 step(const FourStateMap& map, Float4 input, float stateLimit) {
        // The output from the states before this sample, both channels together.
        const Float4 paired = interleaveLow(left, right) * map.outputLow +
                              interleaveHigh(left, right) * map.outputHigh;
        const Float4 output = (paired + __builtin_shufflevector(paired, paired, 2, 3, 2, 3)) +
                              map.outputFromInput * input;
        left = flushToZeroOutside(apply(map, left, broadcastLane<0>(input)), stateLimit);
        right = flushToZeroOutside(apply(map, right, broadcastLane<1>(input)), stateLimit);
        return output;
    }

private:
    static Float4 apply(const FourStateMap& map, Float4 s, Float4 input) {
        return (map.fromState[0] * broadcastLane<0>(s) + map.fromState[1] * broadcastLane<1>(s)) +
               (map.fromState[2] * broadcastLane<2>(s) + map.fromState[3] * broadcastLane<3>(s)) +
               map.fromInput * input;
    }
};

#if defined(__AVX2__)
// The same states and step with both channels in one eight-lane vector (left in the low half,
// right in the high one): each operation of the step serves both channels. Kept in registers
// through a run of steps, from and back to a FourStateFilter.
class WideFourStateFilter {
public:
    explicit WideFourStateFilter(const FourStateFilter& f) {
        states_ = Float8(_mm256_set_m128(__m128(f.right), __m128(f.left)));
    }
    operator FourStateFilter() const {
        return {Float4(_mm256_castps256_ps128(__m256(states_))),
                Float4(_mm256_extractf128_ps(__m256(states_), 1))};
    }

    // As FourStateFilter::step, with the same operations in each lane.
    Float4 step(const FourStateMap& map, Float4 input, float stateLimit) {
        const Float8 in = __builtin_shufflevector(input, input, 0, 0, 0, 0, 1, 1, 1, 1);
        // Each channel's output from its states: the weighted states, then sums of pairs as
        // in FourStateFilter, (s0 c1 + s2 c3) + (s1 c2 + s3 c4).
        const Float8 weights =
            __builtin_shufflevector(map.outputLow, map.outputHigh, 0, 2, 4, 6, 0, 2, 4, 6);
        const Float8 weighted = states_ * weights;
        const Float8 pairs = weighted + inHalves<2, 3, 0, 1>(weighted);
        const Float8 output =
            (pairs + inHalves<1, 0, 3, 2>(pairs)) + both(map.outputFromInput) * in;
        states_ = flushToZeroOutside((both(map.fromState[0]) * inHalves<0, 0, 0, 0>(states_) +
                                      both(map.fromState[1]) * inHalves<1, 1, 1, 1>(states_)) +
                                         (both(map.fromState[2]) * inHalves<2, 2, 2, 2>(states_) +
                                          both(map.fromState[3]) * inHalves<3, 3, 3, 3>(states_)) +
                                         both(map.fromInput) * in,
                                     stateLimit);
        // Left in lane 0, right in lane 1.
        return interleaveLow(Float4(_mm256_castps256_ps128(__m256(output))),
                             Float4(_mm256_extractf128_ps(__m256(output), 1)));
    }

private:
    // x in both halves.
    static Float8 both(const Float4& x) { return Float8(_mm256_broadcast_ps((const __m128*)&x)); }
    // Lanes a, b, c, d of each half, within that half.
    template <int a, int b, int c, int d>
    static Float8 inHalves(Float8 x) {
        return Float8(_mm256_permute_ps(__m256(x), _MM_SHUFFLE(d, c, b, a)));
    }

    Float8 states_;
};
#else
using WideFourStateFilter = FourStateFilter;
#endif

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
