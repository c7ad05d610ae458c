/*
 * Converts between UTF-16 and UTF-8 with two system calls each way: one measures, one fills a
 * string of that size.
 */
#include "standalone/win32/wide_text.h"

#include <windows.h>

namespace korvane::standalone::win32 {

std::string utf8FromWide(std::wstring_view text) {
    // The system call treats a zero length as an error, so empty text returns early.
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr,
                                           0, nullptr, nullptr);
    // The explicit input length means no terminator is counted. A failed measurement gives an
    // empty string.
    std::string converted(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), converted.data(),
                            length, nullptr, nullptr);
    return converted;
}

std::wstring wideFromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring converted(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), converted.data(),
                            length);
    return converted;
}

}  // namespace korvane::standalone::win32
