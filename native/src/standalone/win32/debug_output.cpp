/*
 * Sends text to the debugger as given; callers add their own newline.
 */
#include "standalone/win32/debug_output.h"

#include <windows.h>

namespace korvane::standalone::win32 {

void writeDebugOutput(const std::string& text) { OutputDebugStringA(text.c_str()); }

}  // namespace korvane::standalone::win32
