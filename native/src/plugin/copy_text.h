#pragma once

// Copies a C string into a fixed CLAP text field, truncated to fit with its terminating zero.

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace korvane {

template <std::size_t N>
void copyTruncated(char (&field)[N], const char* text) {
    const std::size_t length = std::min(std::strlen(text), N - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace korvane
