/*
 * Ties a native window to its C++ object and routes messages to registered handlers. create passes
 * the object through CreateWindowExW, the procedure stores it in the window's extra bytes at
 * WM_NCCREATE, and later messages find it there. Cached geometry and DPI are refreshed before a
 * handler runs, so handlers can read them through the accessors. WM_NCDESTROY cuts the link again.
 */
#include "standalone/win32/window.h"

#include <exception>

#include "standalone/main_window_commands.h"
#include "standalone/win32/debug_output.h"

namespace korvane::standalone::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"Window";
constexpr int kProgramIcon = 1;

}  // namespace

void Window::registerWindowClass() {
    // The static initialiser runs once per process, so later windows reuse the class. Its result
    // is not checked here; after a failed registration CreateWindowExW fails too.
    static const bool registered = [] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        // The program's icon in the two sizes the system shows, else the system's own.
        const auto icon = [instance](int widthMetric, int heightMetric) {
            const int width = GetSystemMetrics(widthMetric);
            const int height = GetSystemMetrics(heightMetric);
            HANDLE image = LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, width, height, 0);
            if (image == nullptr)
                image = LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION), IMAGE_ICON, width, height, LR_SHARED);
            return static_cast<HICON>(image);
        };
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Window::procedure;
        // Room for one pointer, read and written at offset 0 by the procedure. Without it
        // SetWindowLongPtrW would have no slot to write to.
        windowClass.cbWndExtra = sizeof(Window*);
        windowClass.hInstance = instance;
        windowClass.hIcon = icon(SM_CXICON, SM_CYICON);
        windowClass.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

Window::~Window() { destroy(); }

void Window::create(const std::wstring& title, HWND owner) {
    registerWindowClass();
    // handle_ is set by the procedure during this call, not from its return value. It stays null
    // if creation fails before WM_NCCREATE.
    CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleW(nullptr), this);
}

void Window::destroy() {
    // DestroyWindow sends its messages before it returns, so handlers still run here, and
    // WM_NCDESTROY already clears handle_.
    if (handle_ != nullptr && IsWindow(handle_)) DestroyWindow(handle_);
    handle_ = nullptr;
}

void Window::setClientSize(int width, int height) {
    RECT rect{0, 0, width, height};
    const DWORD style = DWORD(GetWindowLongPtrW(handle_, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongPtrW(handle_, GWL_EXSTYLE));
    // Grows the rectangle outwards from the client area, so left and top can turn negative and the
    // size must be taken as a difference. With borders of 8 and a top of 31, 800 × 600 becomes -8,
    // -31, 808, 608, a window of 816 × 639.
    AdjustWindowRectExForDpi(&rect, style, GetMenu(handle_) != nullptr, exStyle, dpi_);
    SetWindowPos(handle_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::readDpi() {
    const UINT dpi = GetDpiForWindow(handle_);
    dpi_ = dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

void Window::readGeometry() {
    GetWindowRect(handle_, &windowRect_);
    // GetWindowPlacement needs the length filled in beforehand.
    placement_.length = sizeof placement_;
    GetWindowPlacement(handle_, &placement_);
    RECT client{};
    GetClientRect(handle_, &client);
    POINT origin{0, 0};
    ClientToScreen(handle_, &origin);
    // Screen coordinates become offsets from the window's corner. For a window at 100, 100 whose
    // client area starts at 108, 131 and measures 800 × 600, the result is 8, 31, 808, 631.
    clientRect_ = {origin.x - windowRect_.left, origin.y - windowRect_.top,
                   origin.x - windowRect_.left + client.right, origin.y - windowRect_.top + client.bottom};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // When the query fails, the previous work area stays.
    if (GetMonitorInfoW(MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST), &monitor)) workArea_ = monitor.rcWork;
}

LRESULT CALLBACK Window::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object must be attached here, as this message carries the pointer given to create.
    // Messages that arrive earlier, such as WM_GETMINMAXINFO, find an empty slot and take the
    // default path below.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(self));
        self->handle_ = window;
        self->readDpi();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, 0));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // The last message a window receives. The object is detached first, but `self` still handles
    // the message, so a handler sees handle() as null and must use the message's own window.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, 0, 0);
        self->handle_ = nullptr;
    }
    return self->handle(window, message, wParam, lParam);
}

LRESULT Window::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WINDOWPOSCHANGED && handle_ != nullptr) readGeometry();
    if (message == WM_DPICHANGED) {
        // The system's rectangle is valid only during this message, so it is copied.
        suggestedRect_ = *reinterpret_cast<const RECT*>(lParam);
        dpi_ = HIWORD(wParam);
    }
    const auto found = handlers_.find(message);
    if (found != handlers_.end()) {
        // The handler may remove itself; it runs from a copy.
        const MessageHandler handler = found->second;
        try {
            return handler({window, message, wParam, lParam});
        } catch (const std::exception& exception) {
            writeDebugOutput(unhandledExceptionText(message, exception.what()) + "\n");
        } catch (...) {
            writeDebugOutput(unhandledExceptionText(message, nullptr) + "\n");
        }
        // The exception ends here because it must not unwind into the system code that called the
        // procedure.
        return 0;
    }
    // Reached only without a registered WM_CLOSE handler; one that is registered must destroy the
    // window itself if it should close.
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace korvane::standalone::win32
