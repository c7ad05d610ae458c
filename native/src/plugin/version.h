#pragma once

namespace korvane {

// The product version, from the build (the project version in the top CMakeLists). It is
// shown to hosts in the descriptor and written into every saved state.
inline constexpr const char* kKorvaneVersion = KORVANE_VERSION;

}  // namespace korvane
