#pragma once

// The module (Korvane.clap, or the program it is linked into) that holds this code, whoever
// loaded it and from wherever.

#include <windows.h>

#include <string>

namespace korvane::webview {

HMODULE thisModule();

// The folder of this module's file, without a trailing separator.
std::wstring thisModuleFolder();

}  // namespace korvane::webview
