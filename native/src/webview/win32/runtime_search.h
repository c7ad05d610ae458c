#pragma once

// Finding WebView2 without shipping Microsoft's loader: a WebView2Loader.dll beside our own
// module when one is there (loaded by full path, since a plug-in's folder is not on the
// host's DLL search path), otherwise the installed Evergreen runtime, found through the
// registry keys its updater writes and started through the runtime's own client DLL.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "webview/win32/webview2.h"

namespace korvane::webview {

// Starts creating a WebView2 environment with its browser profile in `userDataFolder`. The
// outcome reaches `handler` later, on this thread's message loop.
using StartEnvironment = std::function<HRESULT(
    const wchar_t* userDataFolder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)>;

// Empty when neither a loader nor an installed runtime is there.
StartEnvironment findWebView2();

// The installed runtime's client DLL: the first release channel (stable first) whose
// updater entry, per user and then per machine, names a version folder of at least
// `kMinimumRuntimeVersion` that holds the DLL.
std::optional<std::wstring> installedRuntimeClient();

using RuntimeVersion = std::array<std::uint32_t, 4>;
inline constexpr RuntimeVersion kMinimumRuntimeVersion{86, 0, 616, 0};

// "a.b.c.d", four decimal numbers; anything else is no version.
std::optional<RuntimeVersion> parseRuntimeVersion(std::wstring_view text);

// The release channels' updater ids, in the order they are searched.
inline constexpr std::array<const wchar_t*, 5> kRuntimeChannels{
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // stable
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // beta
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // dev
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // canary
    L"{BE59E8FD-089A-411B-A3B0-051D9E417818}",  // internal
};
inline constexpr wchar_t kRuntimeClientStateKey[] = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";
inline constexpr wchar_t kRuntimeFolderValue[] = L"EBWebView";
// Below the version folder, for an x64 process.
inline constexpr wchar_t kRuntimeClientPath[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
inline constexpr wchar_t kLoaderFileName[] = L"WebView2Loader.dll";

}  // namespace korvane::webview
