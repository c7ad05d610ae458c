// Device sample formats: each integer kind's full scale, clamping and byte order, and the
// placement of a stream's channels inside wider device frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "named_case.h"
#include "standalone/sample_format.h"

namespace korvane::standalone {
namespace {

using testing::operator<<;

// The value read back has its own field because it can differ from the one written: 3.0 in Int16
// is clamped and returns as 32767/32768.
struct SampleCase {
    const char* name;
    SampleKind kind;
    float value;
    std::vector<std::uint8_t> bytes;  // little endian, as the device stores it
    float readBack;
};

class DeviceSample : public ::testing::TestWithParam<SampleCase> {};

TEST_P(DeviceSample, WritesAndReadsTheDeviceBytes) {
    const SampleCase& c = GetParam();
    // The 0xAA filling exposes a byte that the writer leaves untouched, and the vector's size
    // checks bytesPerSample at the same time.
    std::vector<std::uint8_t> written(bytesPerSample(c.kind), 0xAA);
    writeDeviceSample(written.data(), c.kind, c.value);
    EXPECT_EQ(written, c.bytes);
    // Reads the expected bytes, not the written ones, so an error in the writer cannot hide one in
    // the reader.
    EXPECT_FLOAT_EQ(readDeviceSample(c.bytes.data(), c.kind), c.readBack);
}

// Int16 scales by 32768: 0.5 becomes 16384, or 0x4000, stored as 0x00 0x40. At 1.0 the result,
// 32768, does not fit and becomes 32767. For Int24, -0.25 * 8388608 is -2097152, or 0xE00000.
// Int32 full scale reads back as exactly 1.0 because a float cannot hold 2147483647/2147483648.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DeviceSample,
    ::testing::Values(
        SampleCase{"Int16FullScale", SampleKind::Int16, 1.0f, {0xFF, 0x7F}, 32767.0f / 32768},
        SampleCase{"Int16NegativeFullScale", SampleKind::Int16, -1.0f, {0x00, 0x80}, -1.0f},
        SampleCase{"Int16Half", SampleKind::Int16, 0.5f, {0x00, 0x40}, 0.5f},
        SampleCase{"Int16ClampsAboveFullScale", SampleKind::Int16, 3.0f, {0xFF, 0x7F},
                   32767.0f / 32768},
        SampleCase{"Int16NotANumberIsSilence", SampleKind::Int16,
                   std::numeric_limits<float>::quiet_NaN(), {0x00, 0x00}, 0.0f},
        SampleCase{"Int24FullScale", SampleKind::Int24, 1.0f, {0xFF, 0xFF, 0x7F},
                   8388607.0f / 8388608},
        SampleCase{"Int24NegativeQuarter", SampleKind::Int24, -0.25f, {0x00, 0x00, 0xE0},
                   -0.25f},
        SampleCase{"Int32FullScale", SampleKind::Int32, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}, 1.0f},
        SampleCase{"Int32ClampsBelowFullScale", SampleKind::Int32, -7.0f,
                   {0x00, 0x00, 0x00, 0x80}, -1.0f},
        SampleCase{"Float32AsItIs", SampleKind::Float32, 1.5f, {0x00, 0x00, 0xC0, 0x3F},
                   1.5f}));

TEST(DeviceSample, IntegerKindsRoundTripWithinOneStep) {
    for (const auto& [kind, step] : {std::pair{SampleKind::Int16, 1.0 / 32768},
                                     std::pair{SampleKind::Int24, 1.0 / 8388608},
                                     std::pair{SampleKind::Int32, 1.0 / 2147483648.0}}) {
        for (int i = -100; i <= 100; ++i) {
            // The factor 0.999 keeps the values away from +1.0, where clamping and not rounding
            // would set the error.
            const float value = float(i) / 100.0f * 0.999f;
            std::uint8_t bytes[4] = {};
            writeDeviceSample(bytes, kind, value);
            // The extra 1e-7 allows for float precision, which is coarser than one Int32 step.
            EXPECT_NEAR(readDeviceSample(bytes, kind), value, step + 1e-7)
                << "kind " << int(kind) << " value " << value;
        }
    }
}

// The arguments are float, PCM and the bits per sample. A format that is neither float nor PCM is
// refused whatever its width.
TEST(SampleKindOf, AcceptsFloat32AndIntegerPcmOf16To32Bits) {
    EXPECT_EQ(sampleKindOf(true, false, 32), SampleKind::Float32);
    EXPECT_EQ(sampleKindOf(true, false, 64), SampleKind::Unusable);
    EXPECT_EQ(sampleKindOf(false, true, 16), SampleKind::Int16);
    EXPECT_EQ(sampleKindOf(false, true, 24), SampleKind::Int24);
    EXPECT_EQ(sampleKindOf(false, true, 32), SampleKind::Int32);
    EXPECT_EQ(sampleKindOf(false, true, 8), SampleKind::Unusable);
    EXPECT_EQ(sampleKindOf(false, false, 16), SampleKind::Unusable);
}

TEST(WriteDeviceFrames, PlacesTheChannelsFromTheFirstChannelAndClearsTheRest) {
    // Two stream channels into channels 2 and 3 (1-based) of four-channel 16-bit frames.
    const float left[] = {0.5f, -0.5f, 0.25f};
    const float right[] = {-1.0f, 1.0f, 0.0f};
    const float* const channels[] = {left, right};
    // Three frames of four two-byte samples. The 0x55 filling would remain in the outer channels
    // if they were not cleared.
    std::vector<std::uint8_t> device(3 * 4 * 2, 0x55);
    // The format's last member is the first channel counted from 0, so 1 means the second channel
    // of the device.
    writeDeviceFrames(channels, 2, 3, {SampleKind::Int16, 4, 1}, device.data());
    const std::vector<std::int16_t> expected = {0, 0x4000, -0x8000, 0,   //
                                                0, -0x4000, 0x7FFF, 0,   //
                                                0, 0x2000, 0, 0};
    // Samples are put together low byte first, so the check does not depend on the byte order of
    // the machine running it.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::int16_t(device[2 * i] | device[2 * i + 1] << 8), expected[i])
            << "sample " << i;
}

}  // namespace
}  // namespace korvane::standalone
