#pragma once

// The browser platform of the system the plug-in runs on.

#include <memory>

#include "webview/browser_view.h"
#include "webview/main_loop.h"

namespace korvane::webview {

// For one plug-in instance; `hostLoop` is its host's main loop, which a platform without a
// message loop of its own in the host's process runs on (it outlives the platform). Null
// where the faceplate has no browser to run in.
std::unique_ptr<BrowserPlatform> systemBrowserPlatform(MainLoop& hostLoop);

}  // namespace korvane::webview
