#pragma once

// The host's main loop as the faceplate reaches it through CLAP: descriptors are watched by
// the host's reactor ("clap.posix-fd-support") and timers run as the host's timers
// ("clap.timer-support"). A host without the first has descriptors looked at on a timer, and
// one with neither is asked for a main-thread callback at a steady period by a thread of
// ours: slower, but the faceplate still works. The host's extensions are looked up on first
// use (never during init), and everything but that thread runs on the host's main thread.

#include <clap/ext/posix-fd-support.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "webview/main_loop.h"

namespace korvane {

// How often descriptors are looked at when the host cannot watch them.
inline constexpr std::chrono::milliseconds kDescriptorPollPeriod{16};

class HostMainLoop : public webview::MainLoop {
public:
    explicit HostMainLoop(const clap_host_t* host) : host_(host) {}
    ~HostMainLoop() override;
    HostMainLoop(const HostMainLoop&) = delete;
    HostMainLoop& operator=(const HostMainLoop&) = delete;

    std::unique_ptr<Watch> watch(int fd, std::function<void()> ready) override;
    std::unique_ptr<webview::RepeatingTimer> startTimer(std::chrono::milliseconds period,
                                                        std::function<bool()> tick) override;

    // The host calling back: its reactor, its timers, and the callbacks we asked for.
    void onFd(int fd);
    void onTimer(clap_id timerId);
    void onMainThread();

private:
    class FdWatch;
    class Timer;
    using Clock = std::chrono::steady_clock;

    // One callback to run: a watched descriptor's or a timer's. Shared, so that one that
    // ends its own watch or timer while running stays alive until it returns.
    struct Entry {
        std::shared_ptr<std::function<bool()>> callback;
        clap_id hostTimer = CLAP_INVALID_ID;  // for a host timer
        int fd = -1;                          // for a descriptor in the host's reactor
        std::chrono::milliseconds period{0};  // for our own timing
        Clock::time_point due;
        bool pumped = false;  // run from the callbacks our thread asks for
    };

    void lookUpHostExtensions();
    int add(Entry entry);
    void remove(int key);
    // Runs an entry's callback; an entry whose callback answers false is removed.
    void run(int key);
    void startPump();
    void pump();

    const clap_host_t* host_;
    bool lookedUp_ = false;
    const clap_host_posix_fd_support_t* hostFds_ = nullptr;
    const clap_host_timer_support_t* hostTimers_ = nullptr;
    std::map<int, Entry> entries_;
    int nextKey_ = 0;

    // The thread that asks for callbacks, for a host with neither extension.
    std::thread pumpThread_;
    std::mutex pumpMutex_;
    std::condition_variable pumpWake_;  // wakes the thread to stop
    int pumpedEntries_ = 0;      // under pumpMutex_
    bool callbackAsked_ = false;  // under pumpMutex_
    bool stopping_ = false;       // under pumpMutex_
};

// The plug-in's side of the two host extensions, where the faceplate uses them (not on
// Windows, whose faceplate runs on the thread's own message loop); null for any other id.
const void* mainLoopExtension(const char* id);

}  // namespace korvane
