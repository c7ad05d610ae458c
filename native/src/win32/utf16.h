#pragma once

// Text inside Korvane is UTF-8; Windows calls take UTF-16. Invalid sequences become U+FFFD
// rather than failing; text longer than a Windows call can measure (INT_MAX units) becomes
// empty.

#include <string>
#include <string_view>

namespace korvane::win32 {

std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

}  // namespace korvane::win32
