#pragma once

// A ring of whole MIDI messages between threads: 65,536 bytes, each message a 4-byte
// little-endian length and then its bytes, either part wrapping at the end. One consumer; one
// producer at a time (several producers take a lock of their own around tryPush). Neither
// side allocates, locks or waits: a push that does not fit writes nothing and fails, so a
// full ring drops whole messages only.

#include <array>
#include <atomic>
#include <cstdint>

namespace korvane::standalone {

class MidiRing {
public:
    static constexpr std::uint32_t kBytes = 65536;
    static constexpr std::uint32_t kMaxMessageBytes = kBytes - 4;

    // Producer. Fails for an empty or too long message and when length + 4 bytes are not free.
    bool tryPush(const std::uint8_t* bytes, std::uint32_t length) {
        if (length == 0 || length > kMaxMessageBytes) return false;
        const std::uint32_t write = write_.load(std::memory_order_relaxed);
        const std::uint32_t used = write - read_.load(std::memory_order_acquire);
        if (kBytes - used < length + 4) return false;
        const std::uint8_t prefix[4] = {std::uint8_t(length), std::uint8_t(length >> 8),
                                        std::uint8_t(length >> 16), std::uint8_t(length >> 24)};
        copyIn(write, prefix, 4);
        copyIn(write + 4, bytes, length);
        write_.store(write + 4 + length, std::memory_order_release);
        return true;
    }

    // Consumer: the length of the oldest message, 0 when the ring is empty.
    std::uint32_t pendingLength() const {
        const std::uint32_t read = read_.load(std::memory_order_relaxed);
        if (write_.load(std::memory_order_acquire) == read) return 0;
        std::uint8_t prefix[4];
        copyOut(read, prefix, 4);
        return std::uint32_t(prefix[0]) | std::uint32_t(prefix[1]) << 8 |
               std::uint32_t(prefix[2]) << 16 | std::uint32_t(prefix[3]) << 24;
    }

    // Consumer: byte `offset` of the oldest message, which must exist.
    std::uint8_t pendingByte(std::uint32_t offset) const {
        return bytes_[(read_.load(std::memory_order_relaxed) + 4 + offset) % kBytes];
    }

    // Consumer: copies the oldest message's first min(length, capacity) bytes into `out` and
    // removes the whole message. Answers its length; 0 when the ring is empty.
    std::uint32_t pop(std::uint8_t* out, std::uint32_t capacity) {
        const std::uint32_t length = pendingLength();
        if (length == 0) return 0;
        const std::uint32_t read = read_.load(std::memory_order_relaxed);
        copyOut(read + 4, out, length < capacity ? length : capacity);
        read_.store(read + 4 + length, std::memory_order_release);
        return length;
    }

private:
    void copyIn(std::uint32_t position, const std::uint8_t* from, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) bytes_[(position + i) % kBytes] = from[i];
    }
    void copyOut(std::uint32_t position, std::uint8_t* to, std::uint32_t count) const {
        for (std::uint32_t i = 0; i < count; ++i) to[i] = bytes_[(position + i) % kBytes];
    }

    std::array<std::uint8_t, kBytes> bytes_{};
    // Free-running counters; positions are their values modulo kBytes, which divides 2^32.
    std::atomic<std::uint32_t> write_{0};
    std::atomic<std::uint32_t> read_{0};
};

}  // namespace korvane::standalone
