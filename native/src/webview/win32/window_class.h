#pragma once

// Window classes of this module. A class lives until its module unregisters it, even past the
// module's unloading, and a plug-in may be unloaded and loaded again at another address; so
// each window registers its class (a no-op while the class exists) and the last window of a
// class to go unregisters it.

#include <windows.h>

namespace korvane::webview {

// Registers the class if it is not there; the procedure finds its object in the window's
// user data, which CreateWindowEx's last argument sets (see `windowObject`).
void registerWindowClass(const wchar_t* className, WNDPROC procedure);

// Destroys the window and unregisters its class when no other window of it remains.
void destroyWindowOfClass(HWND window, const wchar_t* className);

// For a window procedure: the object given at creation, or null before WM_NCCREATE and
// after the object let go of its window.
template <typename Object>
Object* windowObject(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* object = static_cast<Object*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        return object;
    }
    return reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace korvane::webview
