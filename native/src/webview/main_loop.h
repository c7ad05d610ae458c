#pragma once

// The host's main loop, for a browser platform that runs no message loop of its own in the
// host's process (Linux, where the browser lives in a program beside the plug-in): it wakes
// the view when its connection may be read or written, and runs its timers. Everything here
// runs on the host's main thread.

#include <chrono>
#include <functional>
#include <memory>

#include "webview/browser_view.h"

namespace korvane::webview {

class MainLoop {
public:
    virtual ~MainLoop() = default;

    // A file descriptor being watched, for as long as the object exists.
    class Watch {
    public:
        virtual ~Watch() = default;
        // Also wake the owner when the descriptor can be written (while output is waiting).
        virtual void wantWritable(bool want) = 0;
    };

    // Calls `ready` when `fd` may be read (data, its end or an error) or, while asked for,
    // written. A host that cannot watch descriptors has them looked at on a timer instead, so
    // `ready` may find nothing to do: it reads and writes without blocking.
    virtual std::unique_ptr<Watch> watch(int fd, std::function<void()> ready) = 0;

    // As BrowserPlatform::startTimer.
    virtual std::unique_ptr<RepeatingTimer> startTimer(std::chrono::milliseconds period,
                                                       std::function<bool()> tick) = 0;
};

}  // namespace korvane::webview
