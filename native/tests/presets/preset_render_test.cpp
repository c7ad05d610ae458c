#include "engine/engine_event.h"
#include "engine/param_table.h"
#include "engine/synth_engine.h"
#include "panel_presets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using nlohmann::json;
using testing::presetChanges;
using testing::readPanelDocument;

constexpr int kSampleRate = 48000;
constexpr int kVoiceCount = 16;
constexpr int kBlockFrames = 256;
constexpr int kHoldFrames = kSampleRate;            // the chord is held for one second
constexpr int kTotalFrames = kSampleRate * 5 / 2;   // then 1.5 s of release and effect tails
constexpr std::array<int, 3> kChord = {48, 52, 55};  // C3, E3, G3
constexpr double kVelocity = 100.0 / 127.0;

// Over this phrase the quietest factory preset, Riser (a three-second fade-in of which the
// phrase holds one second), measures about -35 dBFS RMS and every other one -30 dBFS or more.
// -50 dBFS leaves room below them for the character of a sound to be retuned, yet lies far
// above what a preset with every source shut leaves: exact silence.
const double kRmsFloor = std::pow(10.0, -50.0 / 20.0);

struct Levels {
    bool finite = true;
    double peak = 0.0;
    double rms = 0.0;
};

// Applies the preset to a fresh engine, holds the chord, releases it and lets it ring out.
Levels playChord(std::vector<EngineEvent> events) {
    auto engine = std::make_unique<SynthEngine>(kSampleRate, kVoiceCount);
    for (int key : kChord) events.push_back({0, EngineEventType::NoteOn, key, kVelocity});

    std::vector<float> left(kBlockFrames);
    std::vector<float> right(kBlockFrames);
    Levels levels;
    double sumOfSquares = 0.0;
    for (int start = 0; start < kTotalFrames; start += kBlockFrames) {
        const int frames = std::min(kBlockFrames, kTotalFrames - start);
        if (start <= kHoldFrames && kHoldFrames < start + frames) {
            for (int key : kChord)
                events.push_back({kHoldFrames - start, EngineEventType::NoteOff, key, 0.0});
        }
        engine->render(left.data(), right.data(), frames, events.data(),
                       static_cast<int>(events.size()));
        events.clear();
        for (int i = 0; i < frames; ++i) {
            for (float sample : {left[i], right[i]}) {
                levels.finite = levels.finite && std::isfinite(sample);
                levels.peak = std::max(levels.peak, static_cast<double>(std::fabs(sample)));
                sumOfSquares += static_cast<double>(sample) * sample;
            }
        }
    }
    levels.rms = std::sqrt(sumOfSquares / (2.0 * kTotalFrames));
    return levels;
}

double decibels(double level) { return 20.0 * std::log10(std::max(level, 1e-12)); }

TEST(FactoryPresets, EveryPresetPlaysAChordAudiblyWithoutClipping) {
    const json document = readPanelDocument();
    ASSERT_TRUE(document.is_object());
    const json& presets = document.at("presets");
    ASSERT_EQ(presets.size(), 57u);

    for (const json& preset : presets) {
        const std::string name = preset.at("name").get<std::string>();
        SCOPED_TRACE(name);
        const Levels levels = playChord(presetChanges(document, preset));
        EXPECT_TRUE(levels.finite);
        EXPECT_LT(levels.peak, 1.0) << "peak " << decibels(levels.peak) << " dBFS";
        EXPECT_GT(levels.rms, kRmsFloor) << "RMS " << decibels(levels.rms) << " dBFS";
    }
}

}  // namespace
}  // namespace korvane
