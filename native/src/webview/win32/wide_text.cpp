/*
 * Converts between UTF-8 and UTF-16 by calling the Windows functions twice, first for the length
 * and then to fill a string of that size, and compares prefixes without ASCII case.
 */
#include "webview/win32/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace korvane::webview {

std::wstring widen(std::string_view utf8) {
    // Windows takes the length as an int and treats 0 as an error, so both empty and oversized
    // input give an empty string.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(std::size_t(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

bool startsWithIgnoringAsciiCase(std::wstring_view text, std::wstring_view prefix) {
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
    // The size check must come first: std::equal reads as many characters of the text as the
    // prefix has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [&](wchar_t a, wchar_t b) { return lower(a) == lower(b); });
}

}  // namespace korvane::webview
