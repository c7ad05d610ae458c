#pragma once

// One place in the voice pool: a Voice block, the addresses of the controls the engine writes,
// and the note bookkeeping that decides which key the voice plays and when it is free again.

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/dsp.h"
#include "engine/modulation.h"
#include "engine/param_table.h"

namespace korvane {

struct VoiceSlot {
    std::unique_ptr<dsp> voice;
    float* freqControl = nullptr;  // Hz
    float* gainControl = nullptr;  // velocity, 0..1
    float* gateControl = nullptr;  // 0 or 1
    // The voice control of each parameter applied to the voices; null for the others.
    std::array<float*, kParamCount> bindings{};
    // In the order of modControlLabels().
    std::array<float*, kModControlCount> modControls{};

    int key = -1;          // -1 while free
    bool keyDown = false;  // the key (or the arpeggiator's note) is still on
    bool sounding = false; // in use, from note start until freed after its release
    int silentFrames = 0;  // consecutive quiet frames since the key went up
    std::int64_t age = 0;  // note counter at the last start; smaller is older
    bool pendingStart = false;  // a start waits for the next slice, after a one-frame gate gap
    int pendingKey = 0;
    double pendingVelocity = 0.0;
    bool gateHigh = false;  // the engine has set the gate to 1 and not yet back to 0
    // The block last ran with its gate at 1. A new start then needs a frame of gate 0 first, or
    // the block would see no rising edge and not retrigger.
    bool blockGateHigh = false;
    double samplePosition = -1.0;  // sample frames; -1 while the sample is not playing
    double sampleIncrement = 1.0;  // sample frames per output frame
};

}  // namespace korvane
