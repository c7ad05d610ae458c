// The capture FIFO: blocks come out in the order packets went in, across the ring's end;
// a short FIFO gives silence and keeps what it has; one that runs ahead is cut back to the
// newest frames; a full one drops the rest of a packet.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "standalone/capture_fifo.h"

namespace korvane::standalone {
namespace {

// Interleaved float frames of `channels` channels whose sample for channel j of frame n is
// n + j / 10 (n counted from `first`).
std::vector<std::uint8_t> rampPacket(std::uint32_t first, std::uint32_t frames,
                                     std::uint32_t channels) {
    std::vector<std::uint8_t> bytes(std::size_t(frames) * channels * 4);
    for (std::uint32_t n = 0; n < frames; ++n)
        for (std::uint32_t j = 0; j < channels; ++j) {
            const float value = float(first + n) + float(j) / 10.0f;
            std::memcpy(&bytes[(std::size_t(n) * channels + j) * 4], &value, 4);
        }
    return bytes;
}

struct Block {
    explicit Block(std::uint32_t frames) : left(frames, -1.0f), right(frames, -1.0f) {}
    std::vector<float> left, right;
    float* channels[2] = {left.data(), right.data()};
};

// The device has three channels; the stream takes the last two of them.
constexpr InterleavedLayout kLayout{SampleKind::Float32, 3, 1};

TEST(CaptureFifo, DeliversPacketsAsBlocksInOrderAcrossTheRingEnd) {
    CaptureFifo fifo;
    fifo.allocate(2, 10);
    Block block(4);
    std::uint32_t pushed = 0;
    std::uint32_t expected = 0;
    for (int round = 0; round < 6; ++round) {
        for (const std::uint32_t packet : {3u, 2u}) {
            ASSERT_EQ(fifo.pushDeviceFrames(rampPacket(pushed, packet, 3).data(), packet, kLayout),
                      packet);
            pushed += packet;
        }
        while (fifo.filledFrames() >= 4) {
            ASSERT_TRUE(fifo.popBlock(block.channels, 4));
            for (std::uint32_t i = 0; i < 4; ++i, ++expected) {
                EXPECT_FLOAT_EQ(block.left[i], float(expected) + 0.1f);
                EXPECT_FLOAT_EQ(block.right[i], float(expected) + 0.2f);
            }
        }
    }
    EXPECT_EQ(expected + fifo.filledFrames(), pushed);
}

TEST(CaptureFifo, AShortFifoGivesSilenceAndKeepsItsFrames) {
    CaptureFifo fifo;
    fifo.allocate(2, 16);
    fifo.pushDeviceFrames(rampPacket(0, 3, 3).data(), 3, kLayout);
    Block block(4);
    EXPECT_FALSE(fifo.popBlock(block.channels, 4));
    EXPECT_EQ(block.left, std::vector<float>(4, 0.0f));
    EXPECT_EQ(block.right, std::vector<float>(4, 0.0f));
    EXPECT_EQ(fifo.filledFrames(), 3u);
}

TEST(CaptureFifo, SilentPacketsBecomeZeros) {
    CaptureFifo fifo;
    fifo.allocate(2, 16);
    fifo.pushDeviceFrames(nullptr, 4, kLayout);
    Block block(4);
    ASSERT_TRUE(fifo.popBlock(block.channels, 4));
    EXPECT_EQ(block.left, std::vector<float>(4, 0.0f));
}

TEST(CaptureFifo, RunningAheadIsCutBackToOneBlockAndHalfTheCaptureBufferOfNewestFrames) {
    // Block 4, capture buffer 8: more than 2 × 4 + 4 = 12 frames is too many; 4 + 4 are kept.
    CaptureFifo fifo;
    fifo.allocate(2, 40);
    fifo.pushDeviceFrames(rampPacket(0, 12, 3).data(), 12, kLayout);
    fifo.dropExcess(4, 8);
    EXPECT_EQ(fifo.filledFrames(), 12u) << "exactly the limit is kept";
    fifo.pushDeviceFrames(rampPacket(12, 1, 3).data(), 1, kLayout);
    fifo.dropExcess(4, 8);
    ASSERT_EQ(fifo.filledFrames(), 8u);
    Block block(4);
    ASSERT_TRUE(fifo.popBlock(block.channels, 4));
    EXPECT_FLOAT_EQ(block.left[0], 5.1f) << "the oldest kept frame is frame 5 of 0..12";
}

TEST(CaptureFifo, AFullFifoTakesWhatFitsAndDropsTheRest) {
    CaptureFifo fifo;
    fifo.allocate(2, 6);
    EXPECT_EQ(fifo.pushDeviceFrames(rampPacket(0, 4, 3).data(), 4, kLayout), 4u);
    EXPECT_EQ(fifo.pushDeviceFrames(rampPacket(4, 4, 3).data(), 4, kLayout), 2u);
    EXPECT_EQ(fifo.freeFrames(), 0u);
    Block block(6);
    ASSERT_TRUE(fifo.popBlock(block.channels, 6));
    EXPECT_FLOAT_EQ(block.left[5], 5.1f);
}

}  // namespace
}  // namespace korvane::standalone
