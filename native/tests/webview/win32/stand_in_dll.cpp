// A stand-in for WebView2Loader.dll (built with KORVANE_STAND_IN_LOADER) or for the installed
// runtime's EmbeddedBrowserWebView.dll: it exports the entry point the view looks for, and
// hands the call, with what it was given, to the fake runtime inside the program that loaded
// it.

#include "stand_in_hook.h"

#include <type_traits>

namespace {

HRESULT forward(const char* via, bool browserFolderGiven, PCWSTR userDataFolder, bool optionsGiven,
                bool checkRunningInstance, int runtimeType,
                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    const auto hook = reinterpret_cast<StandInHook>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), kStandInHookExport)));
    if (hook == nullptr) return E_NOTIMPL;
    return hook(via, browserFolderGiven, userDataFolder, optionsGiven, checkRunningInstance, runtimeType,
                handler);
}

}  // namespace

#ifdef KORVANE_STAND_IN_LOADER

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    const bool folderGiven = browserExecutableFolder != nullptr && browserExecutableFolder[0] != L'\0';
    return forward("loader", folderGiven, userDataFolder, options != nullptr, false, -1, handler);
}
static_assert(std::is_same_v<decltype(&CreateCoreWebView2EnvironmentWithOptions),
                             CreateCoreWebView2EnvironmentWithOptionsFunction>);

#else

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return forward("runtime client", false, userDataFolder, options != nullptr, checkRunningInstance,
                   runtimeType, handler);
}
static_assert(std::is_same_v<decltype(&CreateWebViewEnvironmentWithOptionsInternal),
                             CreateWebViewEnvironmentWithOptionsInternalFunction>);

#endif
