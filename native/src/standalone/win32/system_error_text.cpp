/*
 * Fetches the system's text for an error code, trims it, and falls back to the bare number.
 */
#include "standalone/win32/system_error_text.h"

#include <windows.h>

#include "win32/utf16.h"

namespace korvane::standalone::win32 {

std::string systemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    // ALLOCATE_BUFFER makes the call store a new buffer's address through this argument, hence the
    // cast; LocalFree must release it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? korvane::win32::toUtf8(std::wstring_view(buffer, length)) : "";
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace korvane::standalone::win32
