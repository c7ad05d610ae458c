#pragma once

// The one error type of the host side: a message meant for the person running the host.

#include <stdexcept>

namespace korvane::host {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace korvane::host
