/*
 * Maps a DLL into the process when the object is constructed, looks up its exports on request and
 * releases it on destruction. The path is checked first, so a missing file and a folder get their
 * own messages, and only a failed load asks the system for its reason.
 */
#include "host/shared_library.h"

#include <windows.h>

#include <string>

#include "host/host_error.h"
#include "win32/utf16.h"

namespace korvane::host {
namespace {

std::string systemMessage(DWORD code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string message = length > 0 ? std::string(buffer, length) : "error " + std::to_string(code);
    // FormatMessageA allocated this buffer; when it fails, the pointer is still null, which
    // LocalFree accepts.
    LocalFree(buffer);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path) {
    const std::wstring widePath = win32::toUtf16(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw HostError(path + ": no such file");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw HostError(path + ": not a file");
    HMODULE module = LoadLibraryW(widePath.c_str());
    if (module == nullptr)
        throw HostError(path + ": cannot load it as a DLL (" + systemMessage(GetLastError()) + ")");
    handle_ = module;
}

// Runs only after a constructor that finished, so the handle is never null here.
SharedLibrary::~SharedLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* SharedLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace korvane::host
