#pragma once

// A fuzzer's bytes read front to back as small numbers. Past the end every read gives 0, so
// any byte string is a complete input.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace korvane::fuzz {

class ByteSource {
public:
    explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool exhausted() const { return position_ >= bytes_.size(); }

    std::uint8_t u8() { return exhausted() ? 0 : bytes_[position_++]; }
    // Little-endian.
    std::uint16_t u16() {
        const std::uint16_t low = u8();
        return std::uint16_t(low | u8() << 8);
    }
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | std::uint32_t(u16()) << 16;
    }
    double f64() {
        const std::uint64_t low = u32();
        const std::uint64_t bits = low | std::uint64_t(u32()) << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Up to count bytes, fewer at the end.
    std::span<const std::uint8_t> take(std::size_t count) {
        const std::size_t start = exhausted() ? bytes_.size() : position_;
        const std::size_t taken = std::min(count, bytes_.size() - start);
        position_ = start + taken;
        return bytes_.subspan(start, taken);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace korvane::fuzz
