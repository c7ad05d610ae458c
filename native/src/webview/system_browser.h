#pragma once

// The browser platform of the system the plug-in runs on.

#include <memory>

#include "webview/browser_view.h"
#include "webview/main_loop.h"

namespace korvane::webview {

// For one plug-in instance. `hostLoop` is its host's main loop as the plug-in reaches it (it
// outlives the platform), which a platform without a message loop of its own in the host's
// process runs on: Linux's, whose browser is a program beside the plug-in. Windows' runs on
// the thread's own message loop and leaves it alone. Null where the faceplate has no browser
// to run in.
std::unique_ptr<BrowserPlatform> systemBrowserPlatform(MainLoop& hostLoop);

}  // namespace korvane::webview
