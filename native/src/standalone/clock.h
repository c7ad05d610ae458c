#pragma once

// The steady clock the host measures waits and retry times on, and the way it sleeps. The
// program uses the system's steady clock; tests drive a clock of their own.

#include <chrono>

namespace korvane::standalone {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;
    // Thread-safe.
    virtual TimePoint now() const = 0;
    // Blocks the calling thread for about `duration`. Never called on the audio thread.
    virtual void sleepFor(Duration duration) = 0;
};

// std::chrono::steady_clock and std::this_thread::sleep_for.
Clock& systemClock();

}  // namespace korvane::standalone
