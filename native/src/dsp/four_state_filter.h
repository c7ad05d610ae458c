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

namespace korvane {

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
// turn, then the input 1), four samples in the lanes of each weight. Only the weights in mask
// can be non-zero; the others are known to be zero at compile time and cost nothing (a state
// enters only some of the formulas). Evaluated this way, the formulas run for all five unit
// values side by side, five independent chains instead of five long ones in a row.
template <unsigned mask>
struct UnitWeights {
    Float4 of[5];

    static constexpr bool has(int j) { return (mask >> j) & 1u; }

    // As a quantity with more possible weights, the new ones 0.
    template <unsigned wider>
    operator UnitWeights<wider>() const {
        static_assert((mask & ~wider) == 0);
        UnitWeights<wider> r;
        forEachUnit([&]<int j>() {
            if constexpr (UnitWeights<wider>::has(j)) r.of[j] = has(j) ? of[j] : Float4{};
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
using AllUnitWeights = UnitWeights<kAllUnits>;

// Unit value j: weight 1 of itself.
template <int j>
UnitWeights<1u << j> unitValue() {
    UnitWeights<1u << j> u;
    u.of[j] = splat(1.0f);
    return u;
}

template <unsigned a, unsigned b>
UnitWeights<a | b> operator+(const UnitWeights<a>& x, const UnitWeights<b>& y) {
    UnitWeights<a | b> r;
    UnitWeights<a | b>::forEachUnit([&]<int j>() {
        if constexpr (UnitWeights<a>::has(j) && UnitWeights<b>::has(j))
            r.of[j] = x.of[j] + y.of[j];
        else if constexpr (UnitWeights<a>::has(j))
            r.of[j] = x.of[j];
        else if constexpr (UnitWeights<b>::has(j))
            r.of[j] = y.of[j];
    });
    return r;
}
template <unsigned a, unsigned b>
UnitWeights<a | b> operator-(const UnitWeights<a>& x, const UnitWeights<b>& y) {
    UnitWeights<a | b> r;
    UnitWeights<a | b>::forEachUnit([&]<int j>() {
        if constexpr (UnitWeights<a>::has(j) && UnitWeights<b>::has(j))
            r.of[j] = x.of[j] - y.of[j];
        else if constexpr (UnitWeights<a>::has(j))
            r.of[j] = x.of[j];
        else if constexpr (UnitWeights<b>::has(j))
            r.of[j] = -y.of[j];
    });
    return r;
}
// Times a coefficient (four samples' values) or a constant.
template <unsigned a, class K>
UnitWeights<a> operator*(const UnitWeights<a>& x, K k) {
    UnitWeights<a> r;
    UnitWeights<a>::forEachUnit([&]<int j>() {
        if constexpr (UnitWeights<a>::has(j)) r.of[j] = x.of[j] * k;
    });
    return r;
}
template <unsigned a, class K>
UnitWeights<a> operator*(K k, const UnitWeights<a>& x) {
    return x * k;
}

// The maps of four consecutive samples (one per lane) from the filter's formulas:
// formulas(s1, s2, s3, s4, input) returns FourStateResult<AllUnitWeights>.
template <class Formulas>
void buildFourStateMaps(const Formulas& formulas, FourStateMap* maps) {
    const FourStateResult<AllUnitWeights> unit =
        formulas(unitValue<0>(), unitValue<1>(), unitValue<2>(), unitValue<3>(), unitValue<4>());

    // Lanes are samples here; the map wants the four new states of one sample in one vector.
    AllUnitWeights::forEachUnit([&]<int j>() {
        Float4 s[4] = {unit.states[0].of[j], unit.states[1].of[j], unit.states[2].of[j],
                       unit.states[3].of[j]};
        transpose(s[0], s[1], s[2], s[3]);
        for (int i = 0; i < 4; ++i) (j < 4 ? maps[i].fromState[j] : maps[i].fromInput) = s[i];
    });
    Float4 weights[4] = {unit.output.of[0], unit.output.of[1], unit.output.of[2],
                         unit.output.of[3]};
    transpose(weights[0], weights[1], weights[2], weights[3]);
    for (int i = 0; i < 4; ++i) {
        maps[i].outputLow = interleaveLow(weights[i], weights[i]);
        maps[i].outputHigh = interleaveHigh(weights[i], weights[i]);
    }
    maps[0].outputFromInput = broadcastLane<0>(unit.output.of[4]);
    maps[1].outputFromInput = broadcastLane<1>(unit.output.of[4]);
    maps[2].outputFromInput = broadcastLane<2>(unit.output.of[4]);
    maps[3].outputFromInput = broadcastLane<3>(unit.output.of[4]);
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
        const Float4 output =
            (paired + __builtin_shuffle(paired, Int4{2, 3, 2, 3})) + map.outputFromInput * input;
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

}  // namespace korvane
