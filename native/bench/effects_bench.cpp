// The effects block with every effect on, as the engine runs it: 128-frame blocks at 48 kHz.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "dsp/effects.h"
#include "dsp/zones.h"
#include "realtime_counters.h"

namespace korvane {
namespace {

// Times the effects processing on one instance, whose controls are set once by label before the
// timed loop. The noise is also generated beforehand, so an iteration costs little more than one
// process call and an offset step.
constexpr int kRate = 48000;
constexpr int kBlock = 128;

void effectsEverythingOn(benchmark::State& state) {
    const auto fx = std::make_unique<Effects>();
    fx->initialize(kRate);
    Zones zones;
    fx->declareControls(zones);
    const std::pair<const char*, float> settings[] = {
        {"drive", 0.5f},          {"chorus", 0.6f},          {"delay_mix", 0.4f},
        {"delay_feedback", 0.6f}, {"delay_seconds", 0.326f}, {"delay_tone", 4000.0f},
        {"reverb_mix", 0.35f},    {"reverb_size", 0.85f},    {"reverb_damp", 0.3f},
    };
    for (const auto& [label, value] : settings) *zones.findZone(label) = value;

    // One second of seeded noise-like stereo input, played in a loop.
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> left(kRate), right(kRate);
    for (int n = 0; n < kRate; ++n) {
        left[n] = uniform(generator);
        right[n] = uniform(generator);
    }
    std::vector<float> outLeft(kBlock), outRight(kBlock), outTail(kBlock);
    float* outputs[] = {outLeft.data(), outRight.data(), outTail.data()};

    int offset = 0;
    for (auto _ : state) {
        const float* inputs[] = {left.data() + offset, right.data() + offset};
        fx->process(kBlock, inputs, outputs);
        // Exposes the output buffer, and the clobber then counts as reading it, so the compiler
        // cannot drop the writes as unused.
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
        // Wraps at the last whole multiple of the block size, so a block never reads past the
        // input. Here 48000 is exactly 375 blocks: offset 47872 is the last one played, then it
        // returns to 0.
        offset = (offset + kBlock) % (kRate - kRate % kBlock);
    }
    bench::reportRealtime(state, kBlock, kRate);
}
BENCHMARK(effectsEverythingOn);

}  // namespace
}  // namespace korvane
