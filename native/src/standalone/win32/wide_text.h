#pragma once

// Text inside the program is UTF-8; Windows calls take and give UTF-16.

#include <string>
#include <string_view>

namespace korvane::standalone::win32 {

// Ill-formed input is replaced character by character, never refused.
std::string utf8FromWide(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);

}  // namespace korvane::standalone::win32
