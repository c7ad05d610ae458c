// Every factory preset played through the whole engine (voices, effects, arpeggiator and
// modulation) against its stored digest: a chord, a phrase, parameter and LFO movement, and LFO
// depths and the pulse level raised from 0 while notes hold.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_event.h"
#include "engine/param_table.h"
#include "engine/synth_engine.h"
#include "panel_presets.h"
#include "reference_renders.h"
#include "workloads.h"

namespace korvane::reference {
namespace {

using nlohmann::json;
using testing::presetChanges;
using testing::readPanelDocument;
using testing::presetValue;

constexpr int kVoiceCount = 16;
// Blocks of changing sizes, so that events fall anywhere in a block and slices are cut
// everywhere.
constexpr std::array<int, 6> kBlockSizes = {256, 128, 511, 37, 1024, 64};

struct TimedEvent {
    double seconds;
    EngineEvent event;
};

using workloads::param;
EngineEvent noteOn(int key, double velocity) { return {0, EngineEventType::NoteOn, key, velocity}; }
EngineEvent noteOff(int key) { return {0, EngineEventType::NoteOff, key, 0.0}; }

// The phrase every preset plays, after its values at time 0.
std::vector<TimedEvent> phrase(double cutoff, double pulse) {
    std::vector<TimedEvent> t;
    const auto at = [&](double seconds, EngineEvent e) { t.push_back({seconds, e}); };
    for (int key : {48, 55, 60, 64}) at(0.0, noteOn(key, 100.0 / 127.0));
    at(0.25, param("cutoff", cutoff * 0.6));
    for (int step = 0; step <= 10; ++step) at(0.3 + 0.02 * step, param("macro1", 0.08 * step));
    // LFO 1 on the cutoff, raised from 0 while the chord holds.
    at(0.55, param("lfo1_s4_to", 2));
    at(0.55, param("lfo1_s4_amt", 0.35));
    at(0.70, param("pwm", 0.6));
    // The pulses through LFO 2 alone.
    at(0.85, param("lfo2_s4_to", 7));
    at(0.85, param("lfo2_s4_amt", 0.5));
    at(0.85, param("pwm", 0.0));
    at(1.00, param("lfo1_s4_amt", 0.0));
    at(1.00, param("lfo2_s4_amt", 0.0));
    at(1.00, param("pwm", pulse));
    for (int key : {48, 55, 64}) at(1.1, noteOff(key));
    // A line of overlapping notes.
    const int line[] = {67, 69, 71, 72, 74};
    for (int n = 0; n < 5; ++n) {
        at(1.15 + 0.15 * n, noteOn(line[n], 0.5 + 0.1 * n));
        at(1.15 + 0.15 * n + 0.17, noteOff(line[n]));
    }
    at(1.40, param("lfo2_s3_to", 1));  // pitch
    at(1.40, param("lfo2_s3_amt", 0.03));
    at(1.60, param("lfo1_shape", 5));   // random
    at(1.60, param("lfo1_s3_to", 13));  // pan
    at(1.60, param("lfo1_s3_amt", 0.5));
    at(1.75, param("lfo1_rate", 11));  // free
    at(1.75, param("lfo1_hz", 7.3));
    at(1.95, noteOff(60));
    at(1.95, noteOn(36, 0.9));
    at(2.20, param("lfo2_s3_amt", 0.0));
    at(2.20, param("lfo1_s3_amt", 0.0));
    at(2.30, param("pwm", 0.4));
    at(2.50, noteOff(36));
    std::stable_sort(t.begin(), t.end(), [](const TimedEvent& a, const TimedEvent& b) {
        return a.seconds < b.seconds;
    });
    return t;
}

// Renders events (times in seconds) for the given length on a new engine whose voices take the
// path.
std::uint64_t render(InstructionSet path, int rate, const std::vector<TimedEvent>& timeline,
                     double seconds) {
    auto engine = std::make_unique<SynthEngine>(rate, kVoiceCount, path);
    const int total = static_cast<int>(seconds * rate);
    std::vector<float> left(1024), right(1024);
    std::vector<EngineEvent> events;
    Digest digest;
    std::size_t next = 0;
    int block = 0;
    for (int start = 0; start < total; ++block) {
        const int frames = std::min(kBlockSizes[block % kBlockSizes.size()], total - start);
        events.clear();
        while (next < timeline.size()) {
            const int frame = static_cast<int>(timeline[next].seconds * rate);
            if (frame >= start + frames) break;
            EngineEvent e = timeline[next++].event;
            e.time = std::max(frame - start, 0);
            events.push_back(e);
        }
        engine->render(left.data(), right.data(), frames, events.data(),
                       static_cast<int>(events.size()));
        digest.add(left.data(), frames);
        digest.add(right.data(), frames);
        start += frames;
    }
    return digest.value();
}

std::vector<TimedEvent> atZero(const std::vector<EngineEvent>& events) {
    std::vector<TimedEvent> t;
    for (const EngineEvent& e : events) t.push_back({0.0, e});
    return t;
}

// The benchmark's comparison workload: "Supersaw Lead" on a sixteen-key chord.
std::vector<TimedEvent> supersawLeadChord() {
    std::vector<TimedEvent> t = atZero(workloads::supersawLeadPatch());
    for (int key : workloads::kComparisonChord) t.push_back({0.0, noteOn(key, 100.0 / 127.0)});
    for (int key : workloads::kComparisonChord) t.push_back({2.0, noteOff(key)});
    return t;
}

// Every source on, the acid filter at high resonance, the sample layer, both LFOs on several
// targets, the effects on, and two macros moving all the time.
std::vector<TimedEvent> fullyLoaded() {
    std::vector<TimedEvent> t = atZero(workloads::fullyLoadedPatch());
    for (int key : workloads::kComparisonChord) t.push_back({0.0, noteOn(key, 0.8)});
    for (int step = 1; step < 100; ++step) {
        const double sweep = (step % 50) / 50.0;
        t.push_back({step * 0.02, param("macro1", sweep)});
        t.push_back({step * 0.02, param("macro2", 1.0 - sweep)});
    }
    return t;
}

TEST_P(ReferenceRenders, FactoryPresetsAndBenchmarkPatchesMatchTheirDigests) {
    const InstructionSet path = GetParam();
    const json document = readPanelDocument();
    ASSERT_TRUE(document.is_object());
    std::vector<NamedDigest> digests;
    int index = 0;
    for (const json& preset : document.at("presets")) {
        const std::string name = preset.at("name").get<std::string>();
        std::vector<TimedEvent> timeline = atZero(presetChanges(document, preset));
        const std::vector<TimedEvent> notes =
            phrase(presetValue(document, preset, "cutoff"), presetValue(document, preset, "pwm"));
        timeline.insert(timeline.end(), notes.begin(), notes.end());
        digests.push_back({name + " at 48000 Hz", render(path, 48000, timeline, 3.6)});
        // Every seventh preset at two more rates.
        if (index++ % 7 == 0) {
            for (int rate : {22050, 96000})
                digests.push_back({name + " at " + std::to_string(rate) + " Hz",
                                   render(path, rate, timeline, 3.6)});
        }
    }
    digests.push_back(
        {"Supersaw Lead chord of sixteen keys", render(path, 48000, supersawLeadChord(), 3)});
    digests.push_back({"sixteen voices fully loaded", render(path, 48000, fullyLoaded(), 2.5)});
    digests.push_back(
        {"sixteen voices fully loaded at 44100 Hz", render(path, 44100, fullyLoaded(), 2.5)});
    expectStoredDigests(digests, referenceFile("preset"));
}

}  // namespace
}  // namespace korvane::reference
