#pragma once

// What the system says about an error code, for messages to the user and the debugger.

#include <string>

namespace korvane::standalone::win32 {

// The system's description of an error code, in UTF-8, without the trailing line end;
// "error <code>" when the system has none.
std::string systemErrorText(unsigned long code);

}  // namespace korvane::standalone::win32
