/*
 * Converts text between UTF-8 and UTF-16 in two passes: one call without a buffer measures the
 * result, and a second fills a string of exactly that length.
 */
#include "win32/utf16.h"

#include <windows.h>

#include <climits>

namespace korvane::win32 {

std::wstring toUtf16(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring utf16(std::size_t(length), L'\0');
    // With an explicit input length the call neither counts nor writes a terminator, so length is
    // the string's exact size.
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), utf16.data(), length);
    return utf16;
}

std::string toUtf8(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace korvane::win32
