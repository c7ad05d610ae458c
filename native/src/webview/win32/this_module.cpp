/*
 * Finds the module holding this code by the address of one of its own functions, and its folder by
 * cutting the file name off the module's path.
 */
#include "webview/win32/this_module.h"

namespace korvane::webview {

HMODULE thisModule() {
    HMODULE module = nullptr;
    // With FROM_ADDRESS the name parameter is an address inside the module. UNCHANGED_REFCOUNT
    // makes the handle a borrowed one that nobody frees.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

std::wstring thisModuleFolder() {
    // A plug-in folder may lie deeper than MAX_PATH; grow until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(thisModule(), path.data(), DWORD(path.size()));
        if (length == 0) return {};
        // A name that was cut off returns the full buffer size, so only a smaller length is a
        // whole name; otherwise 260 characters become 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

}  // namespace korvane::webview
