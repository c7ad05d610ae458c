#pragma once

// A repeating timer on the message loop of the thread that starts it: SetTimer on a
// message-only window of our own, so that any loop that dispatches the thread's messages
// (every host's does) runs it, and no other window's timer ids can collide with it.

#include <windows.h>

#include <chrono>
#include <functional>

#include "webview/browser_view.h"

namespace korvane::webview {

class WindowTimer final : public RepeatingTimer {
public:
    // The tick must not destroy its own timer.
    WindowTimer(std::chrono::milliseconds period, std::function<bool()> tick);
    ~WindowTimer() override;

    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::function<bool()> tick_;
    HWND window_ = nullptr;
};

}  // namespace korvane::webview
