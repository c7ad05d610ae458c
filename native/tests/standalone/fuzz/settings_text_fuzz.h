#pragma once

// The fuzz target of the settings file's reader: any bytes are read without failing, and what
// they read as writes out as a file that reads back the same. Aborts when that does not hold.

#include <cstddef>
#include <cstdint>

namespace korvane::fuzzing {

int fuzzSettingsText(const std::uint8_t* data, std::size_t size);

}  // namespace korvane::fuzzing
