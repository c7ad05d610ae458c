#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::testing {

// Fuzz target of the faceplate's line protocol: the bytes, cut into lines as they would
// arrive over the socket in irregular pieces, read as messages by both sides. Whatever the
// bytes, nothing crashes, no line read is longer than its limit, and every message read
// reads back the same after encoding.
int fuzzFaceplateProtocol(const std::uint8_t* data, std::size_t size);

}  // namespace korvane::testing
