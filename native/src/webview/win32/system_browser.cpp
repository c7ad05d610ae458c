#include "webview/system_browser.h"

#include "webview/win32/runtime_search.h"
#include "webview/win32/webview2_view.h"
#include "webview/win32/window_timer.h"

namespace korvane::webview {
namespace {

class Win32BrowserPlatform final : public BrowserPlatform {
public:
    std::unique_ptr<BrowserView> createView(BrowserViewOptions options) override {
        return std::make_unique<WebView2View>(std::move(options), findWebView2());
    }

    std::unique_ptr<RepeatingTimer> startTimer(std::chrono::milliseconds period,
                                               std::function<bool()> tick) override {
        return std::make_unique<WindowTimer>(period, std::move(tick));
    }
};

}  // namespace

// WebView2 and its timers run on the message loop of the host's main thread, which every
// host pumps: the host loop as the plug-in reaches it is not needed.
std::unique_ptr<BrowserPlatform> systemBrowserPlatform(MainLoop&) {
    return std::make_unique<Win32BrowserPlatform>();
}

}  // namespace korvane::webview
