#pragma once

// The browser platform of the system the plug-in runs on.

#include "webview/browser_view.h"

namespace korvane::webview {

// Lives for the whole process; null where the faceplate has no browser to run in.
BrowserPlatform* systemBrowserPlatform();

}  // namespace korvane::webview
