#pragma once

// What the WebView2 tests set up around a view: the system's browser platform, registry
// entries of an installed runtime, a host's window, and folders.

#include <windows.h>

#include <string>

#include "webview/browser_view.h"

namespace korvane::webview::testing {

// The system's browser platform, made as the plug-in makes it, for the whole test program.
// WebView2 runs on the thread's own message loop: a use of the host loop it is given fails the
// test.
BrowserPlatform& systemPlatform();

// The version folder of the stand-in runtime client built for the tests (it holds
// EBWebView\x64\EmbeddedBrowserWebView.dll), with Windows separators.
std::wstring standInRuntimeFolder();

// An updater entry naming a runtime version folder, for one release channel, per user
// (HKEY_CURRENT_USER) or per machine (HKEY_LOCAL_MACHINE); removed with the object.
class RegisteredRuntime {
public:
    RegisteredRuntime(HKEY root, const wchar_t* channel, const std::wstring& folder);
    ~RegisteredRuntime();
    RegisteredRuntime(const RegisteredRuntime&) = delete;
    RegisteredRuntime& operator=(const RegisteredRuntime&) = delete;

private:
    HKEY root_;
    std::wstring key_;
};

// No runtime entry left in either hive, for any channel.
void removeRuntimeRegistrations();

// A visible top-level window with a client area of the given size, like a host's editor
// window.
class HostWindow {
public:
    HostWindow(int clientWidth, int clientHeight);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

// %LOCALAPPDATA%, without a trailing separator.
std::wstring localAppDataFolder();
// The folder of the test program.
std::wstring programFolder();

// A window's rectangle in its parent's client coordinates (screen coordinates when it has
// no parent).
RECT rectangleInParent(HWND window);

}  // namespace korvane::webview::testing
