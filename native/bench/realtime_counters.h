#pragma once

// The figures every benchmark here reports, computed the same way: the time one frame of
// audio costs, and how many times faster than real time that is (for a single voice: how many
// such voices fit in real time on one core). On a shared machine, run with repetitions
// (--benchmark_repetitions=5) and read the medians.

#include <benchmark/benchmark.h>

namespace korvane::bench {

// framesPerIteration frames of audio at sampleRate Hz were rendered per benchmark iteration.
inline void reportRealtime(benchmark::State& state, double framesPerIteration,
                           double sampleRate) {
    const double frames = framesPerIteration * static_cast<double>(state.iterations());
    state.counters["time_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsRate);
}

}  // namespace korvane::bench
