#pragma once

// In-memory CLAP streams for saving and loading plug-in state. Real hosts hand plug-ins
// streams that move only part of a request per call, or that fail part-way (a full disk, a
// broken pipe); the limits let a caller imitate both.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "clap/stream.h"

namespace korvane::host {

struct StreamLimits {
    std::size_t maxBytesPerCall = std::numeric_limits<std::size_t>::max();
    // After this many bytes every call returns failResult instead of moving bytes.
    std::size_t failAfter = std::numeric_limits<std::size_t>::max();
    std::int64_t failResult = -1;
};

class MemoryOutputStream {
public:
    explicit MemoryOutputStream(StreamLimits limits = {});
    MemoryOutputStream(const MemoryOutputStream&) = delete;
    MemoryOutputStream& operator=(const MemoryOutputStream&) = delete;

    const clap_ostream* stream() const { return &stream_; }
    const std::string& bytes() const { return bytes_; }
    int calls() const { return calls_; }

private:
    static std::int64_t write(const clap_ostream* stream, const void* buffer, std::uint64_t size);

    StreamLimits limits_;
    std::string bytes_;
    int calls_ = 0;
    clap_ostream stream_;
};

class MemoryInputStream {
public:
    explicit MemoryInputStream(std::string_view bytes, StreamLimits limits = {});
    MemoryInputStream(const MemoryInputStream&) = delete;
    MemoryInputStream& operator=(const MemoryInputStream&) = delete;

    const clap_istream* stream() const { return &stream_; }
    std::size_t position() const { return position_; }

private:
    static std::int64_t read(const clap_istream* stream, void* buffer, std::uint64_t size);

    std::string bytes_;
    StreamLimits limits_;
    std::size_t position_ = 0;
    clap_istream stream_;
};

}  // namespace korvane::host
