#pragma once

// A top-level window of the host's own, to embed a plug-in's GUI into. Windows only.

#include <memory>

namespace korvane::conformance {

class HostWindow {
public:
    // Null when no window can be made (no display).
    static std::unique_ptr<HostWindow> open();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    void* handle() const { return handle_; }  // the HWND

private:
    explicit HostWindow(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace korvane::conformance
