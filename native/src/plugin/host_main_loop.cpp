/*
 * Keeps watched descriptors and timers as entries in one map, each driven by the host's reactor, a
 * host timer or the pump thread's requests. watch and startTimer store an entry through add and
 * hand back an object whose destructor removes it. The host's calls arrive at onFd, onTimer or
 * onMainThread, which pick the entries and go through run. The map needs no lock because the pump
 * thread never touches it; that thread shares only the count and two flags, under pumpMutex_.
 */
#include "plugin/host_main_loop.h"

#include <cstring>
#include <vector>

#include "plugin/plugin_instance.h"

namespace korvane {

// Uses the loop when destroyed, so it must go before the loop does. Its entry may already be gone
// by then, which remove accepts.
class HostMainLoop::FdWatch : public webview::MainLoop::Watch {
public:
    FdWatch(HostMainLoop& loop, int key, int fd, bool inReactor)
        : loop_(loop), key_(key), fd_(fd), inReactor_(inReactor) {}
    ~FdWatch() override { loop_.remove(key_); }

    void wantWritable(bool want) override {
        // Looked at on a timer, a descriptor is tried for both anyway.
        if (!inReactor_) return;
        // modify_fd gets the full set of flags, so reading and errors are named again whether or
        // not writing is wanted.
        const clap_posix_fd_flags_t flags =
            CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR | (want ? CLAP_POSIX_FD_WRITE : 0);
        loop_.hostFds_->modify_fd(loop_.host_, fd_, flags);
    }

private:
    HostMainLoop& loop_;
    int key_;
    int fd_;
    bool inReactor_;
};

class HostMainLoop::Timer : public webview::RepeatingTimer {
public:
    Timer(HostMainLoop& loop, int key) : loop_(loop), key_(key) {}
    ~Timer() override { loop_.remove(key_); }

private:
    HostMainLoop& loop_;
    int key_;
};

HostMainLoop::~HostMainLoop() {
    while (!entries_.empty()) remove(entries_.begin()->first);
    {
        const std::lock_guard lock(pumpMutex_);
        stopping_ = true;
    }
    pumpWake_.notify_all();
    if (pumpThread_.joinable()) pumpThread_.join();
}

void HostMainLoop::lookUpHostExtensions() {
    if (lookedUp_) return;
    lookedUp_ = true;
    if (host_->get_extension == nullptr) return;
    const auto* fds = static_cast<const clap_host_posix_fd_support_t*>(
        host_->get_extension(host_, CLAP_EXT_POSIX_FD_SUPPORT));
    if (fds != nullptr && fds->register_fd != nullptr && fds->modify_fd != nullptr &&
        fds->unregister_fd != nullptr)
        hostFds_ = fds;
    const auto* timers = static_cast<const clap_host_timer_support_t*>(
        host_->get_extension(host_, CLAP_EXT_TIMER_SUPPORT));
    if (timers != nullptr && timers->register_timer != nullptr &&
        timers->unregister_timer != nullptr)
        hostTimers_ = timers;
}

std::unique_ptr<webview::MainLoop::Watch> HostMainLoop::watch(int fd, std::function<void()> ready) {
    lookUpHostExtensions();
    // Answering true keeps the entry until its Watch is destroyed; run drops an entry that answers
    // false.
    auto callback = std::make_shared<std::function<bool()>>([ready = std::move(ready)] {
        ready();
        return true;
    });
    if (hostFds_ != nullptr &&
        hostFds_->register_fd(host_, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR)) {
        Entry entry;
        entry.callback = std::move(callback);
        entry.fd = fd;
        return std::make_unique<FdWatch>(*this, add(std::move(entry)), fd, true);
    }
    // Also reached when the host refuses the registration. The entry's fd stays -1, which makes
    // add treat it as timed, so ready runs about every 16 ms whether or not the descriptor has
    // anything.
    Entry entry;
    entry.callback = std::move(callback);
    entry.period = kDescriptorPollPeriod;
    return std::make_unique<FdWatch>(*this, add(std::move(entry)), fd, false);
}

std::unique_ptr<webview::RepeatingTimer> HostMainLoop::startTimer(std::chrono::milliseconds period,
                                                                  std::function<bool()> tick) {
    lookUpHostExtensions();
    Entry entry;
    entry.callback = std::make_shared<std::function<bool()>>(std::move(tick));
    entry.period = period;
    return std::make_unique<Timer>(*this, add(std::move(entry)));
}

// A timed entry (one with a period) becomes a host timer where the host has them, else ours.
int HostMainLoop::add(Entry entry) {
    // Keys only count up, so a handle that outlives its entry cannot remove a newer one.
    const int key = nextKey_++;
    if (entry.fd < 0) {
        clap_id timerId = CLAP_INVALID_ID;
        if (hostTimers_ != nullptr &&
            hostTimers_->register_timer(host_, std::uint32_t(entry.period.count()), &timerId) &&
            timerId != CLAP_INVALID_ID) {
            entry.hostTimer = timerId;
        } else {
            entry.pumped = true;
            entry.due = Clock::now() + entry.period;
            startPump();
        }
    }
    const bool pumped = entry.pumped;
    entries_.emplace(key, std::move(entry));
    if (pumped) {
        const std::lock_guard lock(pumpMutex_);
        ++pumpedEntries_;
    }
    return key;
}

void HostMainLoop::remove(int key) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return;
    const Entry& entry = it->second;
    if (entry.hostTimer != CLAP_INVALID_ID) hostTimers_->unregister_timer(host_, entry.hostTimer);
    if (entry.fd >= 0) hostFds_->unregister_fd(host_, entry.fd);
    if (entry.pumped) {
        const std::lock_guard lock(pumpMutex_);
        --pumpedEntries_;
    }
    entries_.erase(it);
}

void HostMainLoop::run(int key) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return;
    const std::shared_ptr<std::function<bool()>> callback = it->second.callback;
    // The callback may already have removed its own entry; remove then finds no key and does
    // nothing.
    if (!(*callback)()) remove(key);
}

void HostMainLoop::onFd(int fd) {
    for (const auto& [key, entry] : entries_) {
        if (entry.fd == fd) {
            run(key);
            // Leaves at once, since the callback may have erased this entry and with it the
            // iterator's position.
            return;
        }
    }
}

void HostMainLoop::onTimer(clap_id timerId) {
    for (const auto& [key, entry] : entries_) {
        if (entry.hostTimer == timerId) {
            run(key);
            return;
        }
    }
}

void HostMainLoop::onMainThread() {
    {
        const std::lock_guard lock(pumpMutex_);
        // Cleared before the callbacks run, so the pump can ask for the next round meanwhile.
        callbackAsked_ = false;
    }
    const Clock::time_point now = Clock::now();
    // The callbacks come about one pump period apart, never exactly: an entry due before the
    // middle of the next period runs now rather than a whole period late.
    const Clock::time_point horizon = now + kDescriptorPollPeriod / 2;
    // Callbacks may add and remove entries: walk a list of the due ones made beforehand.
    std::vector<int> due;
    for (auto& [key, entry] : entries_) {
        if (entry.pumped && entry.due <= horizon) {
            // With a period of 33 ms and callbacks at 0, 16 and 32, an entry due at 33 runs at 32,
            // because the horizon is then 40. The next due time counts from now, so it becomes 65
            // and ticks missed in a stall are not made up.
            entry.due = now + entry.period;
            due.push_back(key);
        }
    }
    for (const int key : due) run(key);
}

void HostMainLoop::startPump() {
    if (pumpThread_.joinable() || host_->request_callback == nullptr) return;
    pumpThread_ = std::thread([this] { pump(); });
}

void HostMainLoop::pump() {
    std::unique_lock lock(pumpMutex_);
    while (!stopping_) {
        if (pumpedEntries_ > 0 && !callbackAsked_) {
            // Set before unlocking: onMainThread may clear it while request_callback is still
            // running, and setting it afterwards would undo that and block further requests. The
            // lock is released because onMainThread takes it too.
            callbackAsked_ = true;
            lock.unlock();
            host_->request_callback(host_);
            lock.lock();
        }
        // Only stopping ends the wait early, which keeps requests about 16 ms apart or more; a
        // newly added entry is noticed on the next pass.
        pumpWake_.wait_for(lock, kDescriptorPollPeriod, [this] { return stopping_; });
    }
}

namespace {

void CLAP_ABI onFd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t) {
    PluginInstance::from(plugin).hostLoop().onFd(fd);
}

void CLAP_ABI onTimer(const clap_plugin_t* plugin, clap_id timerId) {
    PluginInstance::from(plugin).hostLoop().onTimer(timerId);
}

// Unused on Windows, where mainLoopExtension answers null for every id.
[[maybe_unused]] const clap_plugin_posix_fd_support_t kPosixFdSupportExtension = {onFd};
[[maybe_unused]] const clap_plugin_timer_support_t kTimerSupportExtension = {onTimer};

}  // namespace

const void* mainLoopExtension([[maybe_unused]] const char* id) {
#ifdef _WIN32
    return nullptr;
#else
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &kPosixFdSupportExtension;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimerSupportExtension;
    return nullptr;
#endif
}

}  // namespace korvane
