/*
 * Runs a callback periodically from WM_TIMER messages, which the window procedure leads back to
 * the timer object through the window's user data. Returning false ends the repetition, but the
 * window stays until the destructor.
 */
#include "webview/win32/window_timer.h"

#include <algorithm>

#include "webview/win32/this_module.h"
#include "webview/win32/window_class.h"

namespace korvane::webview {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvaneTimer";
constexpr UINT_PTR kTimerId = 1;

}  // namespace

WindowTimer::WindowTimer(std::chrono::milliseconds period, std::function<bool()> tick)
    : tick_(std::move(tick)) {
    registerWindowClass(kWindowClass, &WindowTimer::windowProcedure);
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, thisModule(), this);
    if (window_ == nullptr) return;
    // Clamped before the cast to UINT, so a zero or negative period becomes USER_TIMER_MINIMUM, 10
    // ms, and a huge one cannot wrap around.
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(period.count(), USER_TIMER_MINIMUM,
                                                                         USER_TIMER_MAXIMUM);
    SetTimer(window_, kTimerId, UINT(milliseconds), nullptr);
}

WindowTimer::~WindowTimer() {
    if (window_ == nullptr) return;
    KillTimer(window_, kTimerId);
    destroyWindowOfClass(window_, kWindowClass);
}

LRESULT CALLBACK WindowTimer::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowTimer* timer = windowObject<WindowTimer>(window, message, lParam);
    if (timer == nullptr || message != WM_TIMER || wParam != kTimerId)
        return DefWindowProcW(window, message, wParam, lParam);
    // Starts as true, so a tick that throws before returning a value keeps the timer running.
    bool goOn = true;
    try {
        goOn = timer->tick_();
    } catch (...) {
        // A failed tick is not a reason to stop; nothing may cross into the message loop.
    }
    if (!goOn) KillTimer(window, kTimerId);
    return 0;
}

}  // namespace korvane::webview
