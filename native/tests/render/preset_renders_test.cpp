// Factory presets played through the built Korvane.clap by the renderer, as a bounce in a
// workstation plays them: notes on the very first frame, glides, and the tails of every preset.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/hosted_plugin.h"
#include "host/plugin_module.h"
#include "render/patch.h"
#include "render/presets.h"
#include "render/renderer.h"

namespace korvane::render {
namespace {

constexpr std::uint32_t kRate = 48000;

class RecordingSink : public AudioSink {
public:
    void write(const float* left, const float*, std::uint32_t frames) override {
        samples.insert(samples.end(), left, left + frames);
    }
    std::vector<float> samples;  // the left channel
};

// Notes as the renderer plays them: MIDI note-ons and note-offs at times in seconds.
Score chord(double start, double length, const std::vector<int>& keys) {
    Score score;
    for (const int key : keys) score.events.push_back({start, {0x90, std::uint8_t(key), 100}});
    for (const int key : keys) score.events.push_back({start + length, {0x80, std::uint8_t(key), 0}});
    score.lengthSeconds = start + length;
    return score;
}

// The left channel of a preset playing the score, with further values set on top.
std::vector<float> play(const std::string& preset, const Score& score,
                        const std::vector<ParamSetting>& extra = {}, std::uint32_t rate = kRate) {
    static const host::PluginModule module(KORVANE_PLUGIN_PATH);
    host::Host host("korvane render tests");
    host::HostedPlugin plugin(module, host, "co.tessaline.korvane");
    EXPECT_TRUE(plugin.init());
    loadFactoryPreset(module, host, plugin, preset);
    applySettings(plugin, extra);
    RecordingSink sink;
    renderScore(plugin, score, {rate, 512}, sink);
    return sink.samples;
}

// Chorus, echoes and reverb out of the output: what is left is the voices through the drive,
// which holds no state, so equal notes give equal samples wherever they start.
const std::vector<ParamSetting> kVoicesOnly = {{"chorus", "0"}, {"delay_mix", "0"}, {"reverb_mix", "0"}};

TEST(PresetRenders, AChordOnTheFirstFrameSoundsLikeTheSameChordLater) {
    // Presets with the sample layer, which is chosen and tuned when a note starts.
    const std::vector<int> keys = {57, 60, 64};
    for (const char* preset : {"Piano Rave", "Orch Stab", "Vox Pad", "Init"}) {
        const std::vector<float> first = play(preset, chord(0.0, 0.5, keys), kVoicesOnly);
        const std::vector<float> later = play(preset, chord(2.0, 0.5, keys), kVoicesOnly);
        const std::size_t offset = 2 * kRate;
        ASSERT_GT(later.size(), offset + kRate / 2) << preset;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < kRate / 2; ++i) differing += first[i] != later[offset + i];
        EXPECT_EQ(differing, 0u) << preset << ": samples of the first half second that differ";
    }
}

// The frequency of the strongest period of samples [from, from + length) between 0.6 and 1.5
// times the period of `expected` Hz, and how strongly it repeats (1: exactly).
struct Pitch {
    double hz;
    double repeat;
};
Pitch pitchNear(const std::vector<float>& x, std::size_t from, std::size_t length, double expected) {
    const auto period = double(kRate) / expected;
    Pitch best{0.0, -1.0};
    for (auto lag = std::size_t(0.6 * period); lag <= std::size_t(1.5 * period); ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            xy += double(x[i]) * x[i + lag];
            xx += double(x[i]) * x[i];
            yy += double(x[i + lag]) * x[i + lag];
        }
        const double r = xy / std::sqrt(xx * yy + 1e-30);
        if (r > best.repeat) best = {double(kRate) / double(lag), r};
    }
    return best;
}

TEST(PresetRenders, AGlidePresetsFirstNoteStartsAtItsPitchAndTheNextGlidesFromIt) {
    for (const char* preset : {"Acid Line", "Aria Lead"}) {
        // A3, then A4 legato a little before A3 ends.
        Score score = chord(0.0, 0.6, {57});
        const Score next = chord(0.5, 0.5, {69});
        score.events.insert(score.events.begin() + 1, next.events.front());
        score.events.push_back(next.events.back());
        score.lengthSeconds = 1.0;
        const std::vector<float> out = play(preset, score, kVoicesOnly);
        ASSERT_GT(out.size(), kRate);
        // Within the first 40 ms the first note is at 220 Hz already.
        const Pitch start = pitchNear(out, kRate / 200, kRate / 32, 220.0);
        EXPECT_GT(start.repeat, 0.8) << preset;
        EXPECT_NEAR(start.hz, 220.0, 220.0 * 0.03) << preset;
        // The second begins near 220 Hz and reaches 440 Hz.
        EXPECT_LT(pitchNear(out, kRate / 2, kRate / 100, 240.0).hz, 300.0) << preset;
        EXPECT_NEAR(pitchNear(out, kRate * 9 / 10, kRate / 32, 440.0).hz, 440.0, 440.0 * 0.03) << preset;
    }
}

std::vector<std::string> presetNames() {
    std::ifstream file(KORVANE_PANEL_DOCUMENT);
    const nlohmann::json document = nlohmann::json::parse(file);
    std::vector<std::string> names;
    for (const auto& preset : document.at("presets")) names.push_back(preset.at("name"));
    EXPECT_EQ(names.size(), 57u);
    return names;
}

TEST(PresetRenders, NoPresetGivesASubnormalSample) {
    // Every factory preset plays a chord, lets it ring out and dies away, at the common rate
    // and at the lowest.
    Score score = chord(0.0, 0.4, {36, 60, 64, 67});
    for (const std::uint32_t rate : {kRate, 8000u}) {
        for (const std::string& preset : presetNames()) {
            const std::vector<float> out = play(preset, score, {}, rate);
            std::size_t subnormal = 0;
            for (const float x : out) subnormal += std::fpclassify(x) == FP_SUBNORMAL;
            EXPECT_EQ(subnormal, 0u) << preset << " at " << rate << " Hz";
        }
    }
}

}  // namespace
}  // namespace korvane::render
