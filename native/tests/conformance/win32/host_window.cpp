/*
 * Creates a top-level window of the system's STATIC class, which needs no registration, and ties
 * its lifetime to the returned object.
 */
#include "../host_window.h"

#include <windows.h>

namespace korvane::conformance {

std::unique_ptr<HostWindow> HostWindow::open() {
    const HWND window = CreateWindowExW(0, L"STATIC", L"Korvane conformance host", WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT, CW_USEDEFAULT, 1000, 760, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return nullptr;
    return std::unique_ptr<HostWindow>(new HostWindow(window));
}

// Must run on the thread that called open(), since DestroyWindow fails on others.
HostWindow::~HostWindow() { DestroyWindow(static_cast<HWND>(handle_)); }

}  // namespace korvane::conformance
