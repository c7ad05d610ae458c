#pragma once

// A clock the test moves by hand. Sleeping on the test's own thread only runs the test's
// hook (so that, say, a fake audio thread can answer a wait at once) and yields; other
// threads (the MIDI output thread) really sleep, briefly, so that they do not spin.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "standalone/clock.h"

namespace korvane::testing {

class FakeClock final : public standalone::Clock {
public:
    TimePoint now() const override { return TimePoint(Duration(ticks_.load())); }

    void sleepFor(Duration) override {
        if (std::this_thread::get_id() != testThread_) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return;
        }
        if (onSleep) onSleep();
        std::this_thread::yield();
    }

    void advance(Duration duration) { ticks_ += duration.count(); }

    // Run on the test's thread by each sleep there.
    std::function<void()> onSleep;

private:
    std::atomic<Duration::rep> ticks_{Duration(std::chrono::hours(1)).count()};
    std::thread::id testThread_ = std::this_thread::get_id();
};

}  // namespace korvane::testing
