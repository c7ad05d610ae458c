#pragma once

// The sample formats an audio device's shared-mode buffer can have, and the conversions
// between them and the host's 32-bit float channels. Device buffers are interleaved, little
// endian, and may carry more channels than the stream uses: a stream's channels start at
// `firstChannel` of each device frame. Audio thread: nothing here allocates, locks or calls
// the system.

#include <cstdint>

namespace korvane::standalone {

enum class SampleKind : std::uint8_t {
    Unusable = 0,
    Float32 = 1,
    Int16 = 2,
    Int24 = 3,  // packed: three bytes per sample
    Int32 = 4,
};

// The kind of a format with the given container size: 32-bit float, or integer PCM of 16, 24
// or 32 bits; anything else is unusable.
SampleKind sampleKindOf(bool isFloat, bool isIntegerPcm, std::uint32_t bitsPerSample);

// Bytes one sample of the kind takes; 0 when unusable.
std::uint32_t bytesPerSample(SampleKind kind);

// Where one device frame's channels are and how they are stored.
struct InterleavedLayout {
    SampleKind kind = SampleKind::Unusable;
    std::uint32_t streamChannels = 0;  // channels in each device frame
    std::uint32_t firstChannel = 0;    // the first of them this stream uses
};

// One device sample as a float: 32-bit float as it is, integers scaled so that full scale is
// 1.0 (16-bit by 2^-15, 24-bit placed in the top three bytes of a 32-bit integer and, like
// 32-bit, by 2^-31).
float readDeviceSample(const std::uint8_t* sample, SampleKind kind);

// Writes `value` as one device sample: 32-bit float as it is; for integers the value is
// clamped to [-1, 1] (not-a-number gives 0), scaled by 2^31, clamped to the 32-bit range, and
// its top 16 bits, top three bytes or all 32 bits are stored.
void writeDeviceSample(std::uint8_t* sample, SampleKind kind, float value);

// Clears `frames` device frames at `device`, then writes channel j of frame i of `channels`
// at device sample i × streamChannels + firstChannel + j.
void writeDeviceFrames(const float* const* channels, std::uint32_t channelCount,
                       std::uint32_t frames, const InterleavedLayout& layout,
                       std::uint8_t* device);

}  // namespace korvane::standalone
