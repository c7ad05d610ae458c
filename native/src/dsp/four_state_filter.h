#pragma once

// Both voice filters have four states per channel, and their new states and output are linear
// in the old states and the input, with coefficients that move every sample. Written as their
// formulas, one sample's update is a long chain of dependent operations (the acid filter's is
// some forty deep), and that chain, not the arithmetic, would set the filter's speed.
//
// So the update runs in two parts. First, with no dependence on the signal, the filter's
// formulas are evaluated on unit values (each state 1 in turn, then the input 1) for four
// samples at once; the results are that sample's linear map. Then the map is applied sample by
// sample: four products and a sum per state, the only part that waits for the previous sample.
// Mathematically this is the same update; only the rounding differs.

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

// The maps of four consecutive samples from the filter's formulas evaluated on unit values, in
// four lanes (one sample each): formulas(states, input) returns FourStateResult<Float4>.
template <class Formulas>
void buildFourStateMaps(const Formulas& formulas, FourStateMap* maps) {
    const Float4 zero{};
    const Float4 one = splat(1.0f);
    FourStateResult<Float4> unit[5];
    for (int j = 0; j < 4; ++j) {
        const Float4 states[4] = {j == 0 ? one : zero, j == 1 ? one : zero, j == 2 ? one : zero,
                                  j == 3 ? one : zero};
        unit[j] = formulas(states, zero);
    }
    const Float4 noStates[4] = {zero, zero, zero, zero};
    unit[4] = formulas(noStates, one);

    // Lanes are samples here; the map wants the four new states of one sample in one vector.
    for (int j = 0; j < 5; ++j) {
        Float4* s = unit[j].states;
        transpose(s[0], s[1], s[2], s[3]);
        for (int i = 0; i < 4; ++i) (j < 4 ? maps[i].fromState[j] : maps[i].fromInput) = s[i];
    }
    Float4 weights[4] = {unit[0].output, unit[1].output, unit[2].output, unit[3].output};
    transpose(weights[0], weights[1], weights[2], weights[3]);
    for (int i = 0; i < 4; ++i) {
        maps[i].outputLow = interleaveLow(weights[i], weights[i]);
        maps[i].outputHigh = interleaveHigh(weights[i], weights[i]);
    }
    maps[0].outputFromInput = broadcastLane<0>(unit[4].output);
    maps[1].outputFromInput = broadcastLane<1>(unit[4].output);
    maps[2].outputFromInput = broadcastLane<2>(unit[4].output);
    maps[3].outputFromInput = broadcastLane<3>(unit[4].output);
}

// The states of both channels, each channel's four states in the lanes of a vector.
struct FourStateFilter {
    Float4 left{};
    Float4 right{};

    // One sample: input holds the left and right inputs in lanes 0 and 1; so does the result.
    Float4 step(const FourStateMap& map, Float4 input) {
        // The output from the states before this sample, both channels together.
        const Float4 paired = interleaveLow(left, right) * map.outputLow +
                              interleaveHigh(left, right) * map.outputHigh;
        const Float4 output =
            (paired + __builtin_shuffle(paired, Int4{2, 3, 2, 3})) + map.outputFromInput * input;
        left = flushToZero(apply(map, left, broadcastLane<0>(input)));
        right = flushToZero(apply(map, right, broadcastLane<1>(input)));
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
