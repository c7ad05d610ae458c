/*
 * Supplies the surroundings the WebView2 tests run in: a shared browser platform, registry entries
 * that make a runtime look installed, a real top-level window, and lookups of folders and
 * rectangles. A RegisteredRuntime writes its entry when constructed and deletes it when destroyed,
 * while removeRuntimeRegistrations clears the known channels in both hives. Both form the key from
 * the same prefix plus the channel and use the 32-bit registry view; a change to one has to be
 * made in the other. The platform and the window class are set up once per process.
 */
#include "test_support.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "webview/system_browser.h"
#include "webview/win32/runtime_search.h"

namespace korvane::webview::testing {
namespace {

// Both overrides record a failure and return null, so the running test is marked as failed without
// being stopped on the spot.
class UnusedHostLoop final : public MainLoop {
public:
    std::unique_ptr<Watch> watch(int, std::function<void()>) override {
        ADD_FAILURE() << "the Windows browser watched a descriptor on the host loop";
        return nullptr;
    }
    std::unique_ptr<RepeatingTimer> startTimer(std::chrono::milliseconds, std::function<bool()>) override {
        ADD_FAILURE() << "the Windows browser started a timer on the host loop";
        return nullptr;
    }
};

}  // namespace

BrowserPlatform& systemPlatform() {
    // Statics are destroyed in reverse order, so the loop declared first outlives the platform
    // that was given a reference to it.
    static UnusedHostLoop hostLoop;
    static const std::unique_ptr<BrowserPlatform> platform = systemBrowserPlatform(hostLoop);
    return *platform;
}

std::wstring standInRuntimeFolder() {
    std::wstring folder = KORVANE_STAND_IN_RUNTIME;
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    return folder;
}

// A key that cannot be created is passed over silently, and a test then sees a runtime that is not
// found. Writing below HKEY_LOCAL_MACHINE normally needs elevated rights.
RegisteredRuntime::RegisteredRuntime(HKEY root, const wchar_t* channel, const std::wstring& folder)
    : root_(root), key_(std::wstring(kRuntimeClientStateKey) + channel) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // The size is in bytes and includes the terminating null: a folder of 10 characters gives (10
    // + 1) * 2 = 22.
    RegSetValueExW(key, kRuntimeFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Removes the channel's own key; parent keys created on the way to it stay.
RegisteredRuntime::~RegisteredRuntime() { RegDeleteKeyExW(root_, key_.c_str(), KEY_WOW64_32KEY, 0); }

void removeRuntimeRegistrations() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (const wchar_t* channel : kRuntimeChannels)
            RegDeleteKeyExW(root, (std::wstring(kRuntimeClientStateKey) + channel).c_str(), KEY_WOW64_32KEY, 0);
}

namespace {

constexpr wchar_t kHostClass[] = L"KorvaneTestHostWindow";

HWND createHostWindow(int clientWidth, int clientHeight) {
    // Registering the same class name twice in a process fails, so the result of the first attempt
    // is kept for later windows.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kHostClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered) return nullptr;
    // The rectangle starts as the client area and grows by the frame, which makes left and top
    // negative. With a border of 8 on each side, a width of 1000 becomes -8 to 1008, so the window
    // is created 1016 wide.
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return CreateWindowExW(0, kHostClass, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

HostWindow::HostWindow(int clientWidth, int clientHeight) : window_(createHostWindow(clientWidth, clientHeight)) {}

HostWindow::~HostWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}

std::wstring localAppDataFolder() {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) folder = path;
    // The shell asks for this call whether or not the lookup succeeded, and freeing null does
    // nothing.
    CoTaskMemFree(path);
    return folder;
}

std::wstring programFolder() {
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

RECT rectangleInParent(HWND window) {
    RECT rectangle{};
    GetWindowRect(window, &rectangle);
    // A RECT is laid out as two POINTs, so both corners are converted in one call. With no parent
    // the target is the desktop and the screen coordinates stay unchanged.
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rectangle), 2);
    return rectangle;
}

}  // namespace korvane::webview::testing
