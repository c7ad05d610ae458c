// The repeating timer on the message loop of the thread that started it.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "fake_runtime.h"
#include "test_support.h"

namespace korvane::webview {
namespace {

using namespace std::chrono_literals;
using testing::FakeRuntime;

TEST(RepeatingTimer, TicksOnTheStartingThreadUntilTheTickSaysStop) {
    int ticks = 0;
    bool onStartingThread = true;
    const DWORD thread = GetCurrentThreadId();
    // The third tick returns false, which ends the timer from inside its own callback.
    const std::unique_ptr<RepeatingTimer> timer = testing::systemPlatform().startTimer(10ms, [&] {
        onStartingThread = onStartingThread && GetCurrentThreadId() == thread;
        return ++ticks < 3;
    });
    ASSERT_TRUE(FakeRuntime::pumpUntil([&] { return ticks == 3; }));
    // At a period of 10 ms this leaves room for several more ticks, so a timer that ignored the
    // false would raise the count.
    FakeRuntime::pumpFor(100);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(onStartingThread);
}

TEST(RepeatingTimer, StopsWhenDestroyedAndOutlastsAFailingTick) {
    int ticks = 0;
    std::unique_ptr<RepeatingTimer> timer = testing::systemPlatform().startTimer(10ms, [&]() -> bool {
        // Thrown out of the callback on the message loop. Ticks 2 and 3 arriving afterwards show
        // that the exception neither ended the timer nor reached the pump.
        if (++ticks == 1) throw std::runtime_error("first tick fails");
        return true;
    });
    ASSERT_TRUE(FakeRuntime::pumpUntil([&] { return ticks >= 3; }));
    // The callback refers to locals of this test, so no tick may run after the timer is gone.
    timer.reset();
    const int ticksWhenDestroyed = ticks;
    FakeRuntime::pumpFor(100);
    EXPECT_EQ(ticks, ticksWhenDestroyed);
}

}  // namespace
}  // namespace korvane::webview
