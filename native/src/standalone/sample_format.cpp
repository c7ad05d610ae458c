/*
 * Converts between 32-bit float samples and the little-endian samples of an interleaved device
 * buffer. The SampleKind picked from a format decides both the byte size and the conversion. On
 * writing, integers of each width come from one 32-bit full-scale value, and the narrower kinds
 * store only its upper bytes. Whole blocks are written by clearing the device frames and then
 * placing the host's channels sample by sample.
 */
#include "standalone/sample_format.h"

#include <cstring>

namespace korvane::standalone {
namespace {

constexpr double kInt32Scale = 2147483648.0;  // 2^31

std::int32_t readLittleEndian32(const std::uint8_t* bytes) {
    return std::int32_t(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                        std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

// Works in double because a float cannot hold 2147483647 exactly. An input of 1.0 scales to
// 2147483648, one past the largest value, and is caught before the cast, which would be undefined
// for it; -1.0 gives -2147483648, which fits.
std::int32_t toInt32(float value) {
    if (!(value == value)) return 0;  // not a number
    const double clamped = value > 1.0f ? 1.0 : value < -1.0f ? -1.0 : double(value);
    const double scaled = clamped * kInt32Scale;
    return scaled >= 2147483647.0 ? 2147483647 : std::int32_t(scaled);
}

}  // namespace

SampleKind sampleKindOf(bool isFloat, bool isIntegerPcm, std::uint32_t bitsPerSample) {
    if (isFloat) return bitsPerSample == 32 ? SampleKind::Float32 : SampleKind::Unusable;
    if (!isIntegerPcm) return SampleKind::Unusable;
    switch (bitsPerSample) {
        case 16: return SampleKind::Int16;
        case 24: return SampleKind::Int24;
        case 32: return SampleKind::Int32;
        default: return SampleKind::Unusable;
    }
}

std::uint32_t bytesPerSample(SampleKind kind) {
    switch (kind) {
        case SampleKind::Float32: return 4;
        case SampleKind::Int16: return 2;
        case SampleKind::Int24: return 3;
        case SampleKind::Int32: return 4;
        case SampleKind::Unusable: break;
    }
    return 0;
}

float readDeviceSample(const std::uint8_t* sample, SampleKind kind) {
    switch (kind) {
        case SampleKind::Float32: {
            float value;
            std::memcpy(&value, sample, sizeof value);
            return value;
        }
        case SampleKind::Int16:
            return float(std::int16_t(std::uint16_t(sample[0] | sample[1] << 8)) *
                         (1.0 / 32768.0));
        case SampleKind::Int24: {
            // The zero is the lowest byte, so the sample's sign bit lands in bit 31 and needs no
            // separate sign extension: bytes 00 00 40 become 0x40000000, read as 0.5.
            const std::uint8_t widened[4] = {0, sample[0], sample[1], sample[2]};
            return float(readLittleEndian32(widened) / kInt32Scale);
        }
        case SampleKind::Int32: return float(readLittleEndian32(sample) / kInt32Scale);
        case SampleKind::Unusable: break;
    }
    return 0.0f;
}

void writeDeviceSample(std::uint8_t* sample, SampleKind kind, float value) {
    if (kind == SampleKind::Float32) {
        std::memcpy(sample, &value, sizeof value);
        return;
    }
    const std::uint32_t bits = std::uint32_t(toInt32(value));
    const std::uint8_t bytes[4] = {std::uint8_t(bits), std::uint8_t(bits >> 8),
                                   std::uint8_t(bits >> 16), std::uint8_t(bits >> 24)};
    // The lowest byte comes first in `bytes`, so skipping bytes drops the low part without
    // rounding: 0.5 is 0x40000000 and is stored as 00 40 in 16 bits.
    switch (kind) {
        case SampleKind::Int16: std::memcpy(sample, bytes + 2, 2); break;
        case SampleKind::Int24: std::memcpy(sample, bytes + 1, 3); break;
        case SampleKind::Int32: std::memcpy(sample, bytes, 4); break;
        case SampleKind::Float32:
        case SampleKind::Unusable: break;
    }
}

void writeDeviceFrames(const float* const* channels, std::uint32_t channelCount,
                       std::uint32_t frames, const InterleavedLayout& layout,
                       std::uint8_t* device) {
    const std::uint32_t sampleBytes = bytesPerSample(layout.kind);
    const std::uint32_t frameBytes = sampleBytes * layout.streamChannels;
    // Device channels the stream does not use stay silent through this, as all-zero bytes mean
    // silence in float and integer kinds alike.
    std::memset(device, 0, std::size_t(frames) * frameBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::uint8_t* frame = device + std::size_t(i) * frameBytes;
        for (std::uint32_t j = 0; j < channelCount; ++j)
            writeDeviceSample(frame + (layout.firstChannel + j) * sampleBytes, layout.kind,
                              channels[j][i]);
    }
}

}  // namespace korvane::standalone
