#pragma once

// A plate reverb in Dattorro's figure-eight topology: a lowpassed input, four diffusing
// allpasses in series, then two tank halves that feed each other. Its delays are fixed sample
// counts, so its character shifts slightly with the rate.

#include <cmath>
#include <cstdint>

#include "dsp/allpass.h"
#include "dsp/flush.h"
#include "dsp/tank_half.h"

namespace korvane {

struct ReverbTaps {
    float a;  // first half's tap, heard on the right
    float b;  // second half's tap, heard on the left
};

struct PlateReverb {
    float input1 = 0.0f;  // the last two filtered inputs
    float input2 = 0.0f;
    DiffuserAllpass<143, 0.75f> diffuser1;
    DiffuserAllpass<108, 0.75f> diffuser2;
    DiffuserAllpass<380, 0.625f> diffuser3;
    DiffuserAllpass<278, 0.625f> diffuser4;
    TankHalf<673, 4453, 1801, 1800> firstHalf;
    TankHalf<909, 4217, 2657, 2656> secondHalf;
    ReverbTaps taps{0.0f, 0.0f};  // of the previous sample

    // send is the reverb's mono input sum; size, damp and 1 - damp as in TankHalf.
    ReverbTaps step(float send, float size, float damp, float oneMinusDamp, std::uint32_t index) {
        const float in = flushToZero(0.49975f * send + 0.0005f * input2);
        input2 = input1;
        input1 = in;
        const float e = diffuser4.step(
            diffuser3.step(diffuser2.step(diffuser1.step(in, index), index), index), index);
        const ReverbTaps previous = taps;
        taps.a = firstHalf.step(previous.b, e, size, damp, oneMinusDamp, index);
        taps.b = secondHalf.step(previous.a, e, size, damp, oneMinusDamp, index);
        return taps;
    }

    // The values carried from sample to sample outside the lines are finite.
    bool finite() const {
        return std::isfinite(input1) && std::isfinite(input2) && std::isfinite(taps.a) &&
               std::isfinite(taps.b) && std::isfinite(firstHalf.damped) &&
               std::isfinite(secondHalf.damped);
    }
};

}  // namespace korvane
