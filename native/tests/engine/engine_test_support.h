#pragma once

// Shared helpers for the engine tests: event builders, zone lookup on the engine's blocks and a
// small harness that renders blocks and keeps the last block's output.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "dsp/dsp.h"
#include "dsp/zones.h"
#include "engine/engine_event.h"
#include "engine/param_table.h"
#include "engine/synth_engine.h"
#include "named_case.h"

namespace korvane::testing {

inline EngineEvent noteOnEvent(int key, double velocity = 0.8, int time = 0) {
    return {time, EngineEventType::NoteOn, key, velocity};
}
inline EngineEvent noteOffEvent(int key, int time = 0) {
    return {time, EngineEventType::NoteOff, key, 0.0};
}
inline EngineEvent allNotesOffEvent(int time = 0) {
    return {time, EngineEventType::AllNotesOff, 0, 0.0};
}
inline EngineEvent paramEvent(std::string_view id, double value, int time = 0) {
    return {time, EngineEventType::ParamChange, paramIndexByKey(id), value};
}
inline EngineEvent tempoEvent(double bpm, int time = 0) {
    return {time, EngineEventType::Tempo, 0, bpm};
}

// The current value of a block's control, found by its label as the block declares it;
// not-a-number when the block has no such control. declareControls only reports addresses.
inline float zoneValue(const dsp& block, std::string_view label) {
    Zones zones;
    const_cast<dsp&>(block).declareControls(zones);
    const float* zone = zones.findZone(label);
    return zone != nullptr ? *zone : std::numeric_limits<float>::quiet_NaN();
}

// 440 Hz at key 69, twelve keys an octave, as the voice's pitch control receives it.
inline float keyFrequency(int key) {
    return static_cast<float>(440.0 * std::pow(2.0, (key - 69) / 12.0));
}

// The largest magnitude among frames [begin, end) of a channel.
inline float peak(const std::vector<float>& channel, std::size_t begin, std::size_t end) {
    float loudest = 0.0f;
    for (std::size_t f = begin; f < end; ++f) loudest = std::max(loudest, std::fabs(channel[f]));
    return loudest;
}

class EngineHarness {
public:
    explicit EngineHarness(int sampleRate = 48000, int voices = 16)
        : engine(sampleRate, voices) {}

    void render(int frames, std::vector<EngineEvent> events = {}) {
        left.assign(static_cast<std::size_t>(frames), 0.0f);
        right.assign(static_cast<std::size_t>(frames), 0.0f);
        engine.render(left.data(), right.data(), frames, events.data(),
                      static_cast<int>(events.size()));
    }
    // Renders in blocks of up to 512 frames until the engine's clock reaches the frame.
    void renderTo(std::int64_t frame) {
        while (engine.framesRendered() < frame)
            render(static_cast<int>(std::min<std::int64_t>(512, frame - engine.framesRendered())));
    }

    float voiceZone(int voice, std::string_view label) const {
        return zoneValue(*engine.voiceSlot(voice).voice, label);
    }
    float effectsZone(std::string_view label) const {
        return zoneValue(engine.effectsBlock(), label);
    }
    // The largest note counter any voice holds: the number of voice starts so far.
    std::int64_t starts() const {
        std::int64_t newest = 0;
        for (int v = 0; v < engine.voiceCount(); ++v)
            newest = std::max(newest, engine.voiceSlot(v).age);
        return newest;
    }
    int soundingVoices() const {
        int count = 0;
        for (int v = 0; v < engine.voiceCount(); ++v) count += engine.voiceSlot(v).sounding;
        return count;
    }

    SynthEngine engine;
    std::vector<float> left;
    std::vector<float> right;
};

}  // namespace korvane::testing
