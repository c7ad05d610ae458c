// The whole engine at 48 kHz in 512-frame blocks, with the voices on each instruction-set path.
// Each case reports "realtime": seconds of audio rendered per second of processor time, so 6
// means six times faster than real time.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/engine_event.h"
#include "engine/param_table.h"
#include "engine/synth_engine.h"
#include "realtime_counters.h"
#include "workloads.h"

namespace korvane {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kVoices = 16;

using workloads::param;
EngineEvent noteOn(int key, double velocity) { return {0, EngineEventType::NoteOn, key, velocity}; }
EngineEvent noteOff(int key) { return {0, EngineEventType::NoteOff, key, 0.0}; }

// False, with the case marked as skipped, when this processor lacks the path.
bool runs(benchmark::State& state, InstructionSet path) {
    if (instructionSetSupported(path)) return true;
    state.SkipWithError("this processor lacks the instruction set");
    return false;
}

class Renderer {
public:
    Renderer(std::vector<EngineEvent> setup, InstructionSet path = voiceInstructionSet())
        : engine_(std::make_unique<SynthEngine>(kRate, kVoices, path)) {
        render(kBlock, setup);
    }

    void render(int frames, const std::vector<EngineEvent>& events = {}) {
        engine_->render(left_.data(), right_.data(), frames, events.data(),
                        static_cast<int>(events.size()));
        benchmark::DoNotOptimize(left_.data());
        benchmark::DoNotOptimize(right_.data());
        benchmark::ClobberMemory();
    }

    SynthEngine& engine() { return *engine_; }

private:
    std::unique_ptr<SynthEngine> engine_;
    std::array<float, kBlock> left_{};
    std::array<float, kBlock> right_{};
};

void reportRealtime(benchmark::State& state, double framesPerIteration) {
    bench::reportRealtime(state, framesPerIteration, kRate);
}

std::vector<EngineEvent> chordOn(double velocity) {
    std::vector<EngineEvent> events;
    for (int key : workloads::kComparisonChord) events.push_back(noteOn(key, velocity));
    return events;
}

// Holds the chord on the fully loaded patch while the two macros move every block. The chord is
// struck again every two seconds so the sample layer keeps playing in every voice.
void playLoadedChord(benchmark::State& state, InstructionSet path, bool arpeggiated) {
    if (!runs(state, path)) return;
    std::vector<EngineEvent> setup = workloads::fullyLoadedPatch();
    setup.push_back(param("arp_on", arpeggiated ? 1.0 : 0.0));
    Renderer renderer(setup, path);
    const std::vector<EngineEvent> chord = chordOn(0.8);
    renderer.render(kBlock, chord);

    constexpr int kRestrikeBlocks = 2 * kRate / kBlock;
    std::vector<EngineEvent> events;
    events.reserve(kVoices + 2);
    int block = 0;
    for (auto _ : state) {
        events.clear();
        const double sweep = (block % 200) / 200.0;
        events.push_back(param("macro1", sweep));
        events.push_back(param("macro2", 1.0 - sweep));
        if (!arpeggiated && block % kRestrikeBlocks == 0)
            events.insert(events.end(), chord.begin(), chord.end());
        renderer.render(kBlock, events);
        ++block;
    }
    reportRealtime(state, kBlock);
}

void BM_SixteenVoicesFullyLoaded(benchmark::State& state, InstructionSet path) {
    playLoadedChord(state, path, false);
}
BENCHMARK_CAPTURE(BM_SixteenVoicesFullyLoaded, x86_64, InstructionSet::X86_64);
BENCHMARK_CAPTURE(BM_SixteenVoicesFullyLoaded, x86_64_v3, InstructionSet::X86_64_V3);

void BM_SixteenKeysFullyLoadedArpeggiated(benchmark::State& state, InstructionSet path) {
    playLoadedChord(state, path, true);
}
BENCHMARK_CAPTURE(BM_SixteenKeysFullyLoadedArpeggiated, x86_64, InstructionSet::X86_64);
BENCHMARK_CAPTURE(BM_SixteenKeysFullyLoadedArpeggiated, x86_64_v3, InstructionSet::X86_64_V3);

void BM_OneVoiceDefaultPatch(benchmark::State& state, InstructionSet path) {
    if (!runs(state, path)) return;
    Renderer renderer({noteOn(60, 0.8)}, path);
    for (auto _ : state) renderer.render(kBlock);
    reportRealtime(state, kBlock);
}
BENCHMARK_CAPTURE(BM_OneVoiceDefaultPatch, x86_64, InstructionSet::X86_64);
BENCHMARK_CAPTURE(BM_OneVoiceDefaultPatch, x86_64_v3, InstructionSet::X86_64_V3);

void BM_IdleAsleep(benchmark::State& state) {
    Renderer renderer({});
    while (!renderer.engine().asleep()) renderer.render(kBlock);
    for (auto _ : state) renderer.render(kBlock);
    if (!renderer.engine().asleep()) state.SkipWithError("the engine woke up");
    reportRealtime(state, kBlock);
}
BENCHMARK(BM_IdleAsleep);

// The comparison workload: the "Supersaw Lead" preset (every other parameter at its default)
// playing the chord at velocity 100/127 from frame 0, released at 8 s, rendered to 10 s. One
// iteration is the whole phrase on a newly built engine.
void BM_SupersawLeadChordTenSeconds(benchmark::State& state, InstructionSet path) {
    if (!runs(state, path)) return;
    std::vector<EngineEvent> start = workloads::supersawLeadPatch();
    for (const EngineEvent& on : chordOn(100.0 / 127.0)) start.push_back(on);
    std::vector<EngineEvent> release;
    for (int key : workloads::kComparisonChord) release.push_back(noteOff(key));

    constexpr int kReleaseFrame = 8 * kRate;
    constexpr int kEndFrame = 10 * kRate;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<SynthEngine>(kRate, kVoices, path);
        std::array<float, kBlock> left{};
        std::array<float, kBlock> right{};
        state.ResumeTiming();
        for (int frame = 0; frame < kEndFrame; frame += kBlock) {
            const int frames = std::min(kBlock, kEndFrame - frame);
            const std::vector<EngineEvent>* events = nullptr;
            if (frame == 0) events = &start;
            if (frame == kReleaseFrame) events = &release;  // 8 s falls on a block start
            engine->render(left.data(), right.data(), frames, events ? events->data() : nullptr,
                           events ? static_cast<int>(events->size()) : 0);
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
        benchmark::ClobberMemory();
    }
    static_assert(kReleaseFrame % kBlock == 0);
    reportRealtime(state, kEndFrame);
}
BENCHMARK_CAPTURE(BM_SupersawLeadChordTenSeconds, x86_64, InstructionSet::X86_64)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);
BENCHMARK_CAPTURE(BM_SupersawLeadChordTenSeconds, x86_64_v3, InstructionSet::X86_64_V3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);

}  // namespace
}  // namespace korvane
