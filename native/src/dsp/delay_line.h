#pragma once

// A circular delay line whose length is a power of two. Every line of a block is indexed by one
// write index shared by the whole block; a line uses it modulo its own length, so the index may
// wrap around 2^32 freely.

#include <algorithm>
#include <bit>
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

    // Linear interpolation at a fractional distance in samples: (1 - f)·x[i - k0] + f·x[i - k1]
    // with k0 the integer part of the distance, k1 = k0 + 1 and f its fraction. The distance is
    // first limited to [-1, maxDistance] (not-a-number to -1), so both integer distances stay
    // within 0 … maxDistance; below -1 both reads are the newest sample and f changes nothing.
    float readInterpolated(std::uint32_t index, float distance, int maxDistance) const {
        const float upper = float(maxDistance);
        const float limited = distance > -1.0f ? (distance < upper ? distance : upper) : -1.0f;
        const int whole = static_cast<int>(limited);  // towards zero
        // floor(limited), exactly, without a library call.
        const float below = float(whole) - (float(whole) > limited ? 1.0f : 0.0f);
        const float f = limited - below;
        const int k0 = std::max(whole, 0);
        const int k1 = std::min(whole + 1, maxDistance);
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
