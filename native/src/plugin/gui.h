#pragma once

// The faceplate of one instance: a browser view showing the page from the resource table with
// the bridge functions bound into it, and a timer that brings host changes to the page. It
// exists while the host has the GUI open; everything here runs on the host's main thread.

#include <clap/ext/gui.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "webview/browser_view.h"

namespace korvane {

class PluginInstance;

// The one window system the faceplate embeds into, and the host window of that system as the
// browser view takes it (an X11 window id travels in the pointer).
#ifdef _WIN32
inline constexpr const char* kFaceplateWindowApi = CLAP_WINDOW_API_WIN32;
inline void* faceplateParentWindow(const clap_window_t& window) { return window.win32; }
#else
inline constexpr const char* kFaceplateWindowApi = CLAP_WINDOW_API_X11;
inline void* faceplateParentWindow(const clap_window_t& window) {
    return reinterpret_cast<void*>(std::uintptr_t(window.x11));
}
#endif

// How often host changes are pushed to the page.
inline constexpr std::chrono::milliseconds kRefreshPeriod{33};

class Gui {
public:
    // On a null platform, or one whose view does not start, the faceplate has no view: it
    // cannot be embedded, and showing, hiding and refreshing do nothing.
    Gui(PluginInstance& owner, webview::BrowserPlatform* platform);
    // Stops the timer before the view goes.
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // Makes the view a child filling the host window; false without a view window.
    bool embedInto(void* parentWindow);
    // Showing also brings the page up to date at once.
    void show();
    void hide();
    // Hands the page every value, the preset name and the edited flag.
    void pushRefresh();

private:
    bool hasWindow() const { return view_ && view_->nativeWindow() != nullptr; }

    PluginInstance& owner_;  // outlives its faceplate
    std::unique_ptr<webview::BrowserView> view_;
    std::unique_ptr<webview::RepeatingTimer> timer_;
};

}  // namespace korvane
