#pragma once

// The one call between a stand-in DLL and the fake runtime of the program that loaded it.

#include "webview/win32/webview2.h"

inline constexpr char kStandInHookExport[] = "korvaneStandInStart";

using StandInHook = HRESULT (*)(const char* via, bool browserFolderGiven, PCWSTR userDataFolder,
                                bool optionsGiven, bool checkRunningInstance, int runtimeType,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
