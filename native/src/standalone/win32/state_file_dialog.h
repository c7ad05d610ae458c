#pragma once

// The system's file dialogs for the Save state and Load state commands: one file type
// ("rigwell", "*.rigwell"), default extension "rigwell", owned by the main window.

#include <windows.h>

#include <optional>
#include <string>

namespace korvane::standalone::win32 {

// The file-system path chosen, or nothing when the user cancelled or the dialog could not
// be shown.
std::optional<std::string> chooseStateFile(HWND owner, bool save);

}  // namespace korvane::standalone::win32
