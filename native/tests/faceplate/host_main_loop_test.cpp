// The host's main loop as the Linux faceplate reaches it through CLAP, for each kind of host:
// descriptors watched by the host's reactor or, without it, looked at on the host's timers or
// on callbacks that a thread of ours asks for; timers as the host's or on those callbacks.
// What the host is asked for, what it runs, and what is taken back.

#include <clap/ext/posix-fd-support.h>
#include <clap/ext/timer-support.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "host/host.h"
#include "plugin/host_main_loop.h"

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;

enum class Offered { No, Incomplete, Yes };

// A host that offers the two extensions, or either, or neither, and records what the loop
// registered with it. One at a time: the extensions' callbacks find it through `current`.
class RecordingHost {
public:
    RecordingHost(Offered fdSupport, Offered timerSupport) : host_("host loop tests") {
        current = this;
        fds_.register_fd = [](const clap_host*, int fd, clap_posix_fd_flags_t flags) {
            return current->fds.insert_or_assign(fd, flags).second;
        };
        fds_.modify_fd = [](const clap_host*, int fd, clap_posix_fd_flags_t flags) {
            if (current->fds.count(fd) == 0) return false;
            current->fds[fd] = flags;
            return true;
        };
        fds_.unregister_fd = [](const clap_host*, int fd) { return current->fds.erase(fd) == 1; };
        timers_.register_timer = [](const clap_host*, std::uint32_t period, clap_id* id) {
            *id = current->nextTimer++;
            current->timers[*id] = period;
            return true;
        };
        timers_.unregister_timer = [](const clap_host*, clap_id id) { return current->timers.erase(id) == 1; };
        if (fdSupport == Offered::Incomplete) fds_.modify_fd = nullptr;
        if (timerSupport == Offered::Incomplete) timers_.unregister_timer = nullptr;
        if (fdSupport != Offered::No) host_.offerExtension(CLAP_EXT_POSIX_FD_SUPPORT, &fds_);
        if (timerSupport != Offered::No) host_.offerExtension(CLAP_EXT_TIMER_SUPPORT, &timers_);
    }
    ~RecordingHost() { current = nullptr; }

    const clap_host* clapHost() const { return host_.clapHost(); }
    const host::Host& host() const { return host_; }

    std::map<int, clap_posix_fd_flags_t> fds;
    std::map<clap_id, std::uint32_t> timers;  // period in milliseconds
    clap_id nextTimer = 1;

private:
    static inline RecordingHost* current = nullptr;
    host::Host host_;
    clap_host_posix_fd_support_t fds_{};
    clap_host_timer_support_t timers_{};
};

constexpr clap_posix_fd_flags_t kReadable = CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR;

TEST(HostMainLoop, DescriptorsAndTimersGoToTheHostsReactorAndTimers) {
    RecordingHost host(Offered::Yes, Offered::Yes);
    HostMainLoop loop(host.clapHost());
    // Nothing is asked of the host before the faceplate needs its loop (never during init).
    EXPECT_TRUE(host.host().extensionQueries().empty());

    int ready = 0;
    std::unique_ptr<webview::MainLoop::Watch> watch = loop.watch(7, [&] { ++ready; });
    EXPECT_EQ(host.fds, (std::map<int, clap_posix_fd_flags_t>{{7, kReadable}}));
    watch->wantWritable(true);
    EXPECT_EQ(host.fds.at(7), kReadable | CLAP_POSIX_FD_WRITE);
    watch->wantWritable(false);
    EXPECT_EQ(host.fds.at(7), kReadable);
    loop.onFd(7);
    loop.onFd(8);
    EXPECT_EQ(ready, 1);

    int ticks = 0;
    std::unique_ptr<webview::RepeatingTimer> timer = loop.startTimer(33ms, [&] { return ++ticks < 2; });
    ASSERT_EQ(host.timers.size(), 1u);
    const clap_id id = host.timers.begin()->first;
    EXPECT_EQ(host.timers.at(id), 33u);
    loop.onTimer(id);
    EXPECT_EQ(ticks, 1);
    // A tick that answers false ends its timer.
    loop.onTimer(id);
    EXPECT_TRUE(host.timers.empty());
    loop.onTimer(id);
    EXPECT_EQ(ticks, 2);

    watch.reset();
    EXPECT_TRUE(host.fds.empty());
}

// The view ends its own watch from the watch's callback when the program has gone.
TEST(HostMainLoop, AWatchCanEndItselfFromItsCallback) {
    for (const bool fdSupport : {true, false}) {
        SCOPED_TRACE(fdSupport ? "in the reactor" : "on a timer");
        RecordingHost host(fdSupport ? Offered::Yes : Offered::No, Offered::Yes);
        HostMainLoop loop(host.clapHost());
        std::unique_ptr<webview::MainLoop::Watch> watch;
        int ready = 0;
        watch = loop.watch(7, [&] {
            ++ready;
            watch.reset();
        });
        if (fdSupport)
            loop.onFd(7);
        else
            loop.onTimer(host.timers.begin()->first);
        EXPECT_EQ(ready, 1);
        EXPECT_TRUE(host.fds.empty());
        EXPECT_TRUE(host.timers.empty());
    }
}

// Without the host's reactor (or with an incomplete one) a descriptor is looked at on a host
// timer, for both reading and writing.
TEST(HostMainLoop, WithoutTheReactorDescriptorsAreLookedAtOnTheHostsTimers) {
    for (const Offered fdSupport : {Offered::No, Offered::Incomplete}) {
        SCOPED_TRACE(fdSupport == Offered::No ? "no reactor" : "a reactor without modify_fd");
        RecordingHost host(fdSupport, Offered::Yes);
        HostMainLoop loop(host.clapHost());
        int ready = 0;
        std::unique_ptr<webview::MainLoop::Watch> watch = loop.watch(7, [&] { ++ready; });
        EXPECT_TRUE(host.fds.empty());
        ASSERT_EQ(host.timers.size(), 1u);
        EXPECT_EQ(host.timers.begin()->second, std::uint32_t(kDescriptorPollPeriod.count()));
        watch->wantWritable(true);
        loop.onTimer(host.timers.begin()->first);
        EXPECT_EQ(ready, 1);
        watch.reset();
        EXPECT_TRUE(host.timers.empty());
    }
}

// With neither extension (a timer support without unregister_timer counts as none) a thread
// of ours asks the host for main-thread callbacks, which run the descriptor's look at every
// callback and the timer at its own pace; the loop's end stops the thread.
TEST(HostMainLoop, ConcurrencyWithoutEitherExtensionCallbacksAreAskedFor) {
    RecordingHost host(Offered::No, Offered::Incomplete);
    auto loop = std::make_unique<HostMainLoop>(host.clapHost());
    int ready = 0;
    int ticks = 0;
    std::unique_ptr<webview::MainLoop::Watch> watch = loop->watch(7, [&] { ++ready; });
    std::unique_ptr<webview::RepeatingTimer> timer = loop->startTimer(33ms, [&] {
        ++ticks;
        return true;
    });
    // The host serves what was asked at its next turn, every 5 ms, as a host's loop that waits
    // on its events with a time-out does: the callbacks come 15 or 20 ms apart.
    int asked = 0;
    int callbacks = 0;
    const auto end = std::chrono::steady_clock::now() + 20s;
    for (auto turn = std::chrono::steady_clock::now(); (ready < 30 || ticks < 3) && turn < end; turn += 5ms) {
        std::this_thread::sleep_until(turn);
        if (host.host().requestCallbackCalls() != asked) {
            asked = host.host().requestCallbackCalls();
            ++callbacks;
            loop->onMainThread();
        }
    }
    EXPECT_GE(ready, 30);
    EXPECT_GE(ticks, 3);
    // Every callback looks at the descriptor but the first ones, which come before its first
    // period is up (and, on a loaded machine, one that comes too soon after a late one); the
    // timer runs at its own pace, about every other callback.
    EXPECT_GE(ready, callbacks - 5);
    EXPECT_LT(ticks, ready);
    watch.reset();
    timer.reset();
    loop.reset();
    EXPECT_TRUE(host.fds.empty());
    EXPECT_TRUE(host.timers.empty());
}

}  // namespace
}  // namespace korvane::testing
