/*
 * Registers a window class on first use and removes it with its last window, relying on the
 * system's refusal to unregister a class still in use instead of keeping a count.
 */
#include "webview/win32/window_class.h"

#include "webview/win32/this_module.h"

namespace korvane::webview {

void registerWindowClass(const wchar_t* className, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    if (GetClassInfoExW(thisModule(), className, &windowClass)) return;
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = thisModule();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
}

void destroyWindowOfClass(HWND window, const wchar_t* className) {
    // Cleared first, so messages sent during DestroyWindow no longer find the object.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    // Fails, harmlessly, while other windows of the class exist.
    UnregisterClassW(className, thisModule());
}

}  // namespace korvane::webview
