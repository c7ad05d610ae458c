#pragma once

// A fixed ring for one producer thread and one consumer thread. Neither side allocates,
// locks or waits: a push into a full ring and a pop from an empty one fail and say so. Each
// side writes only its own index, and the producer fills the slot before it publishes the
// new write index.

#include <array>
#include <atomic>
#include <cstdint>

namespace korvane {

template <typename T, std::uint32_t Slots>
class SpscRing {
    static_assert(Slots >= 2 && (Slots & (Slots - 1)) == 0, "Slots must be a power of two");

public:
    // One slot always stays free, so that a full ring differs from an empty one.
    static constexpr std::uint32_t kCapacity = Slots - 1;

    // Producer side. Fails, leaving the ring unchanged, when kCapacity records are pending.
    bool tryPush(const T& record) {
        const std::uint32_t write = write_.load(std::memory_order_relaxed);
        const std::uint32_t next = (write + 1) & kMask;
        if (next == read_.load(std::memory_order_acquire)) return false;
        slots_[write] = record;
        write_.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side. Fails when nothing is pending.
    bool tryPop(T& record) {
        const std::uint32_t read = read_.load(std::memory_order_relaxed);
        if (read == write_.load(std::memory_order_acquire)) return false;
        record = slots_[read];
        read_.store((read + 1) & kMask, std::memory_order_release);
        return true;
    }

private:
    static constexpr std::uint32_t kMask = Slots - 1;

    std::array<T, Slots> slots_{};
    std::atomic<std::uint32_t> write_{0};
    std::atomic<std::uint32_t> read_{0};
};

}  // namespace korvane
