#pragma once

// Diagnostics for a developer: the debugger output, never a file.

#include <string>

namespace korvane::standalone::win32 {

void writeDebugOutput(const std::string& text);

}  // namespace korvane::standalone::win32
