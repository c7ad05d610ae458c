#pragma once

// Text inside the program is UTF-8; Windows calls take UTF-16. Invalid sequences become the
// replacement character rather than failing.

#include <string>
#include <string_view>

namespace korvane::standalone::win32 {

std::wstring toUtf16(std::string_view text);
std::string toUtf8(std::wstring_view text);

// The system's description of an error code, in UTF-8, without the trailing line end.
std::string systemErrorText(unsigned long code);

}  // namespace korvane::standalone::win32
