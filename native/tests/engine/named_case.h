#pragma once

// Parameterised test cases that carry a name print as that name in test output. A test file
// brings this in with `using testing::operator<<;` inside its own namespace, where
// GoogleTest's printer finds it by argument-dependent lookup.

#include <ostream>

namespace korvane::testing {

template <class Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
    return os << c.name;
}

}  // namespace korvane::testing
