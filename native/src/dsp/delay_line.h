#pragma once

// A circular delay line whose length is a power of two. Every line of a block is indexed by one
// write index shared by the whole block; a line uses it modulo its own length, so the index may
// wrap around 2^32 freely.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace korvane {

template <std::uint32_t Length>
struct DelayLine {
    static_assert(Length > 0 && (Length & (Length - 1)) == 0, "the length must be a power of two");
    static constexpr std::uint32_t kMask = Length - 1;

    float samples[Length] = {};

    void write(std::uint32_t index, float x) { samples[index & kMask] = x; }

    // The sample written distance samples before index.
    float read(std::uint32_t index, std::uint32_t distance) const {
        return samples[(index - distance) & kMask];
    }

    // Linear interpolation at a fractional distance in samples. The two integer distances are
    // kept within 0 … maxDistance; the weight is the fraction of the distance itself. The
    // distance must not be not-a-number.
    float readInterpolated(std::uint32_t index, float distance, int maxDistance) const {
        const int whole = static_cast<int>(std::clamp(distance, -1.0f, float(maxDistance)));
        const int k0 = std::clamp(whole, 0, maxDistance);
        const int k1 = std::clamp(whole + 1, 0, maxDistance);
        const float f = distance - std::floor(distance);
        return (1.0f - f) * read(index, std::uint32_t(k0)) + f * read(index, std::uint32_t(k1));
    }
};

// A line that delays its input by a fixed number of samples.
template <std::uint32_t Delay>
struct FixedDelay {
    static_assert(Delay > 0);
    DelayLine<std::bit_ceil(Delay + 1)> line;

    float step(float x, std::uint32_t index) {
        line.write(index, x);
        return line.read(index, Delay);
    }
};

}  // namespace korvane
