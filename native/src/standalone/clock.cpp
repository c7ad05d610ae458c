/*
 * Provides one process-wide clock object, a function-local static that is built thread-safely on
 * the first call and shared by later ones.
 */
#include "standalone/clock.h"

#include <thread>

namespace korvane::standalone {
namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(Duration duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace korvane::standalone
