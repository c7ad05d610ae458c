#pragma once

// The browser views and timers of the platform the plug-in runs on: WebView2 and the
// Windows message loop on Windows; none elsewhere (null).

#include "webview/browser_view.h"

namespace korvane::webview {

BrowserPlatform* systemBrowserPlatform();

}  // namespace korvane::webview
