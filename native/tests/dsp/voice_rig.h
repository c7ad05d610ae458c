#pragma once

// One Voice block with its controls found by label and a constant sample-layer input, for
// the tests that listen to the whole voice.

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/voice.h"
#include "dsp/zones.h"

namespace korvane {

struct VoiceRig {
    std::unique_ptr<Voice> voice = std::make_unique<Voice>();
    Zones zones;
    float input = 0.0f;

    explicit VoiceRig(int rate = 48000) {
        voice->initialize(rate);
        voice->declareControls(zones);
    }
    float& operator[](const char* label) { return *zones.findZone(label); }
    void set(std::initializer_list<std::pair<const char*, float>> values) {
        for (const auto& [label, value] : values) (*this)[label] = value;
    }
    // Renders frames samples in blocks of at most block frames; returns left and right
    // interleaved.
    std::vector<float> render(int frames, int block = 100) {
        std::vector<float> out;
        std::vector<float> in(block, input), left(block), right(block);
        const float* inputs[] = {in.data()};
        float* outputs[] = {left.data(), right.data()};
        while (frames > 0) {
            const int n = std::min(frames, block);
            voice->process(n, inputs, outputs);
            for (int i = 0; i < n; ++i) {
                out.push_back(left[i]);
                out.push_back(right[i]);
            }
            frames -= n;
        }
        return out;
    }
};

}  // namespace korvane
