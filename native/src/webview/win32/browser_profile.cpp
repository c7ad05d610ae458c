/*
 * Builds the profile folder's path below the user's local application data and creates it level by
 * level, giving nothing as soon as a step fails.
 */
#include "webview/win32/browser_profile.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "win32/co_task_memory.h"

namespace korvane::webview {

std::optional<std::wstring> browserProfileFolder() {
    win32::CoTaskMemory<wchar_t> localAppData;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, localAppData.put())))
        return std::nullopt;
    std::wstring folder = localAppData.text();
    if (folder.empty()) return std::nullopt;
    for (const wchar_t* part : {L"\\Korvane", L"\\WebView2"}) {
        folder += part;
        // CreateDirectoryW makes only the last level of a path, so the parent has to come first. A
        // folder left from an earlier run counts as success.
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return std::nullopt;
    }
    return folder;
}

}  // namespace korvane::webview
