// A system without a browser platform for the faceplate.

#include "webview/system_browser.h"

namespace korvane::webview {

BrowserPlatform* systemBrowserPlatform() { return nullptr; }

}  // namespace korvane::webview
