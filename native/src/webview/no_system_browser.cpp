// A system without a browser platform for the faceplate.

#include "webview/system_browser.h"

namespace korvane::webview {

std::unique_ptr<BrowserPlatform> systemBrowserPlatform(MainLoop&) { return nullptr; }

}  // namespace korvane::webview
