#pragma once

// Where the browser keeps its profile: a per-user folder. WebView2's default, a folder beside
// the host's program, is often not writable (a workstation under Program Files) and would be
// shared with whatever else the host embeds.

#include <optional>
#include <string>

namespace korvane::webview {

// %LOCALAPPDATA%\Korvane\WebView2, created when missing; nothing when the user has no local
// application data folder.
std::optional<std::wstring> browserProfileFolder();

}  // namespace korvane::webview
