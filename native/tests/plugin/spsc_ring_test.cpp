// The single-producer single-consumer ring: its full and empty edges, and order across two
// threads.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "plugin/spsc_ring.h"

namespace korvane {
namespace {

// One of the eight slots stays free, so the ring is full at seven. Each round pushes and pops
// seven records, 35 in all, so the indices pass the end of the slots several times and at a
// different point each round.
TEST(SpscRing, HoldsOneRecordLessThanItsSlots) {
    SpscRing<int, 8> ring;
    int record = -1;
    EXPECT_FALSE(ring.tryPop(record)) << "empty at first";
    // Go round several times so the indices wrap.
    int next = 0;
    int expected = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 7; ++i) ASSERT_TRUE(ring.tryPush(next++));
        EXPECT_FALSE(ring.tryPush(-1)) << "full at seven pending records";
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(ring.tryPop(record));
            EXPECT_EQ(record, expected++);
        }
        while (ring.tryPop(record)) EXPECT_EQ(record, expected++);
        EXPECT_FALSE(ring.tryPop(record)) << "empty once drained";
    }
    EXPECT_EQ(expected, next);
}

// The consumer expects 0, 1, 2 and so on, so a lost, repeated or swapped record shows up at once.
// With only 64 slots for 200000 records, the indices wrap thousands of times while both threads
// run.
TEST(SpscRing, KeepsOrderAcrossThreads) {
    constexpr std::uint32_t kCount = 200000;
    SpscRing<std::uint32_t, 64> ring;
    std::thread producer([&ring] {
        for (std::uint32_t i = 0; i < kCount; ++i)
            while (!ring.tryPush(i)) std::this_thread::yield();
    });
    std::uint32_t expected = 0;
    std::uint32_t record = 0;
    while (expected < kCount) {
        if (!ring.tryPop(record)) {
            std::this_thread::yield();
            continue;
        }
        if (record != expected) break;
        ++expected;
    }
    producer.join();
    EXPECT_EQ(expected, kCount);
}

}  // namespace
}  // namespace korvane
