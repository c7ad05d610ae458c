/*
 * Backs CLAP's stream callbacks with a string: the plug-in gets a table whose ctx points back at
 * the object, and each call moves as many bytes as the limits allow.
 */
#include "host/memory_streams.h"

#include <algorithm>
#include <cstring>

namespace korvane::host {

MemoryOutputStream::MemoryOutputStream(StreamLimits limits)
    : limits_(limits), stream_{this, &write} {}

std::int64_t MemoryOutputStream::write(const clap_ostream* stream, const void* buffer,
                                       std::uint64_t size) {
    auto& self = *static_cast<MemoryOutputStream*>(stream->ctx);
    ++self.calls_;
    if (self.bytes_.size() >= self.limits_.failAfter) return self.limits_.failResult;
    const std::size_t room = self.limits_.failAfter - self.bytes_.size();
    // The smallest bound wins: with 8 bytes held, failAfter 10, maxBytesPerCall 4 and a request
    // for 6, room is 2, so 2 bytes move and the next call returns failResult.
    const std::size_t count =
        std::size_t(std::min<std::uint64_t>({size, self.limits_.maxBytesPerCall, room}));
    self.bytes_.append(static_cast<const char*>(buffer), count);
    return std::int64_t(count);
}

MemoryInputStream::MemoryInputStream(std::string_view bytes, StreamLimits limits)
    : bytes_(bytes), limits_(limits), stream_{this, &read} {}

std::int64_t MemoryInputStream::read(const clap_istream* stream, void* buffer,
                                     std::uint64_t size) {
    auto& self = *static_cast<MemoryInputStream*>(stream->ctx);
    if (self.position_ >= self.limits_.failAfter) return self.limits_.failResult;
    // Once the text is used up, left is 0 and the call returns 0, CLAP's end of stream. If
    // failAfter equals the text's length, failResult comes instead.
    const std::size_t left =
        std::min(self.bytes_.size(), self.limits_.failAfter) - self.position_;
    const std::size_t count =
        std::size_t(std::min<std::uint64_t>({size, self.limits_.maxBytesPerCall, left}));
    if (count > 0) std::memcpy(buffer, self.bytes_.data() + self.position_, count);
    self.position_ += count;
    return std::int64_t(count);
}

}  // namespace korvane::host
