/*
 * Turns a search of the disk and the registry into a function that starts a WebView2 environment.
 * findWebView2 tries the loader DLL beside this module, then the installed runtime, whose folder
 * comes from the registry and must carry a recent enough version and hold the client DLL. A step
 * that finds nothing gives a null handle, an empty function or no value, which its caller tests
 * before going on.
 */
#include "webview/win32/runtime_search.h"

#include <charconv>
#include <string>
#include <vector>

#include "webview/win32/this_module.h"
#include "win32/utf16.h"

namespace korvane::webview {
namespace {

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The failure value has every bit set, the directory bit included, but it is tested by name so
    // that a missing path is plainly no file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Dependencies of a DLL loaded by full path are looked for beside it.
HMODULE loadByFullPath(const std::wstring& path) {
    return isFile(path) ? LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
}

template <typename Function>
Function exportOf(HMODULE module, const char* name) {
    // GetProcAddress returns a generic function pointer; going through void* keeps compilers from
    // warning about a cast between unrelated function types. Nothing checks that the signature
    // fits the export.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

StartEnvironment loaderBesideThisModule() {
    // Loaded once and kept: the loader's own handlers may outlive any one view.
    static HMODULE loader = nullptr;
    // A failed load leaves the handle null, so the next call tries again; only a success is
    // remembered.
    if (loader == nullptr) loader = loadByFullPath(thisModuleFolder() + L"\\" + kLoaderFileName);
    if (loader == nullptr) return {};
    const auto create = exportOf<CreateCoreWebView2EnvironmentWithOptionsFunction>(loader, kCreateEnvironmentExport);
    if (create == nullptr) return {};
    return [create](const wchar_t* userDataFolder,
                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
        return create(nullptr, userDataFolder, nullptr, handler);
    };
}

StartEnvironment installedRuntime() {
    const std::optional<std::wstring> client = installedRuntimeClient();
    if (!client) return {};
    HMODULE module = loadByFullPath(*client);
    if (module == nullptr) return {};
    const auto create = exportOf<CreateWebViewEnvironmentWithOptionsInternalFunction>(
        module, kCreateEnvironmentInternalExport);
    if (create == nullptr) {
        // Nothing of the module is in use yet, so the reference taken by loading it is given back.
        FreeLibrary(module);
        return {};
    }
    return [module, create](const wchar_t* userDataFolder,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
        const HRESULT result = create(true, kInstalledRuntimeType, userDataFolder, nullptr, handler);
        // As Microsoft's loader does: the client DLL decides whether it may go now; when it
        // keeps objects alive it stays loaded.
        using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
        const auto canUnloadNow = exportOf<CanUnloadNow>(module, "DllCanUnloadNow");
        if (canUnloadNow != nullptr && canUnloadNow() == S_OK) FreeLibrary(module);
        return result;
    };
}

std::optional<std::wstring> runtimeFolder(HKEY root, const wchar_t* channel) {
    const std::wstring keyName = std::wstring(kRuntimeClientStateKey) + channel;
    HKEY key = nullptr;
    // The updater's keys are in the 32-bit view of the registry, which a 64-bit process has to ask
    // for with KEY_WOW64_32KEY.
    if (RegOpenKeyExW(root, keyName.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::wstring> folder;
    DWORD size = 0;
    // The first read asks only for the size, in bytes and with the terminator. Requiring at least
    // one character keeps the buffer below from being empty.
    if (RegGetValueW(key, nullptr, kRuntimeFolderValue, RRF_RT_REG_SZ, nullptr, nullptr, &size) ==
            ERROR_SUCCESS &&
        size >= sizeof(wchar_t)) {
        std::wstring text(size / sizeof(wchar_t), L'\0');
        if (RegGetValueW(key, nullptr, kRuntimeFolderValue, RRF_RT_REG_SZ, nullptr, text.data(), &size) ==
            ERROR_SUCCESS) {
            // The buffer still counts the terminator: a value C:\A takes 10 bytes, so 5
            // characters, cut here to 4. Trailing separators go next, so that the last path
            // component is the version.
            text.resize(wcsnlen(text.c_str(), text.size()));
            while (!text.empty() && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
            folder = std::move(text);
        }
    }
    RegCloseKey(key);
    return folder;
}

}  // namespace

std::optional<RuntimeVersion> parseRuntimeVersion(std::wstring_view text) {
    const std::string digits = win32::toUtf8(text);
    RuntimeVersion version{};
    const char* position = digits.data();
    const char* const end = digits.data() + digits.size();
    for (std::size_t part = 0; part < version.size(); ++part) {
        if (part > 0) {
            if (position == end || *position != '.') return std::nullopt;
            ++position;
        }
        // An empty part ends here, as the second one does in "86..616.0".
        if (position == end || *position < '0' || *position > '9') return std::nullopt;
        const auto [next, error] = std::from_chars(position, end, version[part]);
        // A number too large for 32 bits makes the whole text no version.
        if (error != std::errc()) return std::nullopt;
        position = next;
    }
    // Text after the fourth number is refused: "86.0.616.0.1" stops with ".1" left over.
    if (position != end) return std::nullopt;
    return version;
}

std::optional<std::wstring> installedRuntimeClient() {
    for (const wchar_t* channel : kRuntimeChannels) {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            const std::optional<std::wstring> folder = runtimeFolder(root, channel);
            if (!folder) continue;
            const std::size_t separator = folder->find_last_of(L"\\/");
            const std::optional<RuntimeVersion> version =
                parseRuntimeVersion(separator == std::wstring::npos ? *folder : folder->substr(separator + 1));
            if (!version || *version < kMinimumRuntimeVersion) continue;
            const std::wstring client = *folder + kRuntimeClientPath;
            // A registry entry can outlive its files; without the DLL the search goes on to the
            // next root or channel.
            if (isFile(client)) return client;
        }
    }
    return std::nullopt;
}

StartEnvironment findWebView2() {
    if (StartEnvironment loader = loaderBesideThisModule()) return loader;
    return installedRuntime();
}

}  // namespace korvane::webview
