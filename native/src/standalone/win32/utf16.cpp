/*
 * Converts between UTF-8 and UTF-16 by asking Windows for the length first and then filling a
 * string of that size, and uses the same conversion to report system errors.
 */
#include "standalone/win32/utf16.h"

#include <windows.h>

namespace korvane::standalone::win32 {

std::wstring toUtf16(std::string_view text) {
    // The Windows conversion rejects a zero length as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The length passed is explicit, so no terminator is counted: the two bytes of "é" give a
    // length of 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string systemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // The view must be converted before LocalFree releases its buffer.
    std::string text = length > 0 ? toUtf8(std::wstring_view(buffer, length)) : "";
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace korvane::standalone::win32
