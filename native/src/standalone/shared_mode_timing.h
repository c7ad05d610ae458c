#pragma once

// The arithmetic of a shared-mode stream: Windows gives durations in units of 100 ns, the
// stream is sized in frames at its sample rate.

#include <cstdint>
#include <vector>

namespace korvane::standalone {

inline constexpr std::int64_t kHundredNanosecondsPerSecond = 10'000'000;

// The longest block the host asks for, in frames.
inline constexpr std::uint32_t kMaxBlockFrames = 4096;

// A duration in 100-ns units as frames at `rate` Hz, to the nearest frame.
std::uint32_t framesInDuration(std::uint32_t rate, std::int64_t duration);

// `frames` at `rate` Hz as a duration in 100-ns units, rounded up.
std::int64_t durationOfFrames(std::uint32_t rate, std::uint64_t frames);

// The block a stream runs with: the requested frames capped at kMaxBlockFrames, or for a
// request of 0 the device's default period (100-ns units) in frames, at least one.
std::uint32_t streamBlockFrames(std::uint32_t requestedFrames, std::uint32_t rate,
                                std::int64_t defaultPeriod);

// The engine period of the low-latency path for a wanted block: the block clamped to the
// engine's [minimum, maximum], rounded up to a multiple of its fundamental period and
// clamped again. 0 when the engine offers no choice (no fundamental, or no range).
std::uint32_t lowLatencyPeriodFrames(std::uint32_t blockFrames, std::uint32_t fundamental,
                                     std::uint32_t minimum, std::uint32_t maximum);

// The buffer duration of a normal shared-mode stream, in frames: the endpoint that drives the
// stream needs its period and two blocks, one that follows it twice period and block.
std::uint64_t sharedBufferFrames(std::uint32_t periodFrames, std::uint32_t blockFrames,
                                 bool drivesStream);

// The rates offered for an endpoint whose mix format runs at `currentRate` Hz: the common
// rates up to 192,000 Hz and the current one, ascending, without duplicates.
std::vector<std::uint32_t> endpointSampleRates(std::uint32_t currentRate);

}  // namespace korvane::standalone
