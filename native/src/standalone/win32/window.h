#pragma once

// One top-level window of the program, of the window class "Window": its handle, the geometry
// the window procedure keeps up to date, and a table of message handlers. An exception
// leaving a handler is written to the debugger output and the message answers 0.

#include <windows.h>

#include <functional>
#include <string>
#include <unordered_map>

namespace korvane::standalone::win32 {

struct Message {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

using MessageHandler = std::function<LRESULT(const Message&)>;

class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the native window (hidden) with the style of a main window.
    void create(const std::wstring& title, HWND owner = nullptr);
    void destroy();

    HWND handle() const { return handle_; }
    UINT dpi() const { return dpi_; }
    double scale() const { return double(dpi_) / USER_DEFAULT_SCREEN_DPI; }
    const RECT& windowRect() const { return windowRect_; }
    const RECT& clientRect() const { return clientRect_; }  // position in the window and size
    const WINDOWPLACEMENT& placement() const { return placement_; }
    const RECT& workArea() const { return workArea_; }
    const RECT& suggestedRect() const { return suggestedRect_; }
    bool minimized() const { return placement_.showCmd == SW_SHOWMINIMIZED; }
    bool maximized() const { return placement_.showCmd == SW_SHOWMAXIMIZED; }

    // Registers the handler of a message, replacing an earlier one.
    void on(UINT message, MessageHandler handler) { handlers_[message] = std::move(handler); }

    // Sizes the window so that its client area is `width` × `height`, keeping its position.
    void setClientSize(int width, int height);

private:
    static void registerWindowClass();
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void readDpi();
    void readGeometry();

    HWND handle_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    RECT windowRect_{};
    RECT clientRect_{};
    WINDOWPLACEMENT placement_{};
    RECT workArea_{};
    RECT suggestedRect_{};
    std::unordered_map<UINT, MessageHandler> handlers_;
};

}  // namespace korvane::standalone::win32
