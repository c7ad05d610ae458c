// The MIDI ring: whole messages in order across the wrap-around, a full ring that drops whole
// messages only, and one producer and one consumer on two threads.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "standalone/midi_ring.h"

namespace korvane::testing {
namespace {

using standalone::MidiRing;

// Byte i is seed + 7 * i modulo 256, so seed 1 and length 3 give 1, 8, 15. Neighbouring bytes
// differ, which makes a shifted, torn or mixed-up payload visible.
std::vector<std::uint8_t> message(std::uint32_t length, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(length);
    for (std::uint32_t i = 0; i < length; ++i) bytes[i] = std::uint8_t(seed + i * 7);
    return bytes;
}

// Sizes the buffer from the pending length, so the oldest message has to fit exactly. On an empty
// ring the result is an empty vector.
std::vector<std::uint8_t> pop(MidiRing& ring) {
    std::vector<std::uint8_t> bytes(ring.pendingLength());
    EXPECT_EQ(ring.pop(bytes.data(), std::uint32_t(bytes.size())), bytes.size());
    return bytes;
}

TEST(MidiRing, MessagesComeOutWholeAcrossTheWrap) {
    auto ring = std::make_unique<MidiRing>();
    // Sizes chosen so that both the length prefix and the payload straddle the end.
    for (int round = 0; round < 40; ++round) {
        // The product is taken before the remainder: round 6 gives 5862 % 5000 = 862 and a length
        // of 865. The minimum of 3 guarantees that a[1], compared below, exists.
        const auto a = message(3 + round * 977 % 5000, std::uint8_t(round));
        const auto b = message(1 + round * 31 % 90, std::uint8_t(round + 100));
        ASSERT_TRUE(ring->tryPush(a.data(), std::uint32_t(a.size())));
        ASSERT_TRUE(ring->tryPush(b.data(), std::uint32_t(b.size())));
        // Peeking must not consume anything, since the next pop still expects the whole message.
        EXPECT_EQ(ring->pendingByte(1), a[1]);
        EXPECT_EQ(pop(*ring), a);
        EXPECT_EQ(pop(*ring), b);
    }
    EXPECT_EQ(ring->pendingLength(), 0u);
    std::uint8_t out[1];
    EXPECT_EQ(ring->pop(out, 1), 0u);
}

TEST(MidiRing, AFullRingRefusesWholeMessagesAndKeepsTheOthers) {
    auto ring = std::make_unique<MidiRing>();
    const auto big = message(MidiRing::kMaxMessageBytes, 1);
    ASSERT_TRUE(ring->tryPush(big.data(), MidiRing::kMaxMessageBytes)) << "one message may fill it all";
    const auto small = message(1, 9);
    EXPECT_FALSE(ring->tryPush(small.data(), 1));
    EXPECT_EQ(pop(*ring), big);

    const auto third = message(20000, 3);
    // Each message takes 20,004 bytes with its four-byte length prefix, so three take 60,012 of
    // 65,536.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ring->tryPush(third.data(), 20000));
    EXPECT_FALSE(ring->tryPush(third.data(), 20000)) << "needs 20,004 of 5,524 free bytes";
    // 5,520 bytes and the prefix fill the remaining 5,524 exactly, after which not even one byte
    // is accepted.
    EXPECT_TRUE(ring->tryPush(third.data(), 5520));
    EXPECT_FALSE(ring->tryPush(small.data(), 1));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pop(*ring), third);
    EXPECT_EQ(pop(*ring), std::vector<std::uint8_t>(third.begin(), third.begin() + 5520));
    // A zero-length message is refused even by an empty ring. Its length could not be told from
    // the 0 that pendingLength reports when nothing waits.
    EXPECT_FALSE(ring->tryPush(small.data(), 0));
    EXPECT_FALSE(ring->tryPush(big.data(), MidiRing::kMaxMessageBytes + 1));
}

TEST(MidiRing, ConcurrencyOneProducerOneConsumerKeepOrder) {
    auto ring = std::make_unique<MidiRing>();
    constexpr int kMessages = 20000;
    std::thread producer([&] {
        // The index advances only on a successful push, so a full ring delays a message and does
        // not lose it.
        for (int i = 0; i < kMessages;) {
            const auto bytes = message(1 + i % 300, std::uint8_t(i));
            if (ring->tryPush(bytes.data(), std::uint32_t(bytes.size()))) ++i;
        }
    });
    for (int i = 0; i < kMessages;) {
        if (ring->pendingLength() == 0) continue;
        // Length and seed both follow from i, so a lost, repeated or swapped message fails at the
        // first index where it shows.
        ASSERT_EQ(pop(*ring), message(1 + i % 300, std::uint8_t(i))) << i;
        ++i;
    }
    producer.join();
}

}  // namespace
}  // namespace korvane::testing
