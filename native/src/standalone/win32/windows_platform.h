#pragma once

// What the standalone host runs on in the Windows program: WASAPI as its one audio API, WinMM
// MIDI, the system's steady clock, the Windows file system and the debugger output.

#include "standalone/platform.h"

namespace korvane::standalone::win32 {

// Made on first use, for the life of the process.
StandalonePlatform& windowsPlatform();

// Writes the text to the debugger output.
void writeDebugOutput(const std::string& text);

}  // namespace korvane::standalone::win32
