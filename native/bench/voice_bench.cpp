// One Voice rendering a held note in blocks of 128 frames at 48 kHz, with its default controls
// and with every source, the acid filter and both LFOs on, on each instruction-set path of the
// voice. Reported per frame and as the number of such voices that fit in real time on one core.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/voice_factory.h"
#include "dsp/zones.h"
#include "realtime_counters.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 128;

using Settings = std::vector<std::pair<std::string_view, float>>;

const Settings kDefaultNote = {{"freq", 220.0f}, {"gain", 0.8f}, {"gate", 1.0f}};

const Settings kEverythingOn = {
    {"freq", 220.0f},          {"gain", 0.8f},           {"gate", 1.0f},
    {"supersaw", 1.0f},        {"detune", 1.0f},         {"pwm", 1.0f},
    {"sub", 1.0f},             {"noise", 0.2f},          {"hoover", 1.0f},
    {"sample_level", 1.0f},    {"acid_filter", 1.0f},    {"resonance", 0.9f},
    {"key_track", 0.5f},       {"glide", 0.2f},
    {"mod-lfo1-hz", 5.0f},     {"mod-lfo1-shape", 1.0f}, {"mod-lfo2-hz", 0.7f},
    {"mod-lfo2-shape", 0.0f},  {"mod-l1-t0", 0.05f},     {"mod-l1-t1", 0.4f},
    {"mod-l1-t4", 0.5f},       {"mod-l1-t12", 0.3f},     {"mod-l2-t2", 0.1f},
    {"mod-l2-t3", 0.3f},       {"mod-l2-t11", 0.4f},     {"mod-l2-t5", 0.2f},
};

void renderHeldNote(benchmark::State& state, korvane::InstructionSet path,
                    const Settings& settings) {
    if (!korvane::instructionSetSupported(path)) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    const std::unique_ptr<korvane::dsp> voice = korvane::makeVoice(path);
    voice->initialize(kRate);
    korvane::Zones zones;
    voice->declareControls(zones);
    for (const auto& [label, value] : settings) *zones.findZone(label) = value;

    // A sample-like input: a decaying chord with a little noise, repeated every second.
    std::vector<float> sample(kRate);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int i = 0; i < kRate; ++i) {
        const float t = static_cast<float>(i) / kRate;
        sample[i] = std::exp(-3.0f * t) *
                        (std::sin(6.2831855f * 261.6f * t) + std::sin(6.2831855f * 329.6f * t)) *
                        0.4f +
                    noise(random);
    }
    std::array<float, kBlock> left{};
    std::array<float, kBlock> right{};
    float* outputs[] = {left.data(), right.data()};

    int position = 0;
    for (auto _ : state) {
        const float* inputs[] = {sample.data() + position};
        voice->process(kBlock, inputs, outputs);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        position = (position + kBlock) % (kRate - kBlock);
    }
    // For one voice, "realtime" is the number of such voices that fit in real time.
    korvane::bench::reportRealtime(state, kBlock, kRate);
}

void BM_VoiceDefaultControls(benchmark::State& state, korvane::InstructionSet path) {
    renderHeldNote(state, path, kDefaultNote);
}
void BM_VoiceEverythingOn(benchmark::State& state, korvane::InstructionSet path) {
    renderHeldNote(state, path, kEverythingOn);
}

}  // namespace

BENCHMARK_CAPTURE(BM_VoiceDefaultControls, x86_64, korvane::InstructionSet::X86_64);
BENCHMARK_CAPTURE(BM_VoiceDefaultControls, x86_64_v3, korvane::InstructionSet::X86_64_V3);
BENCHMARK_CAPTURE(BM_VoiceEverythingOn, x86_64, korvane::InstructionSet::X86_64);
BENCHMARK_CAPTURE(BM_VoiceEverythingOn, x86_64_v3, korvane::InstructionSet::X86_64_V3);
