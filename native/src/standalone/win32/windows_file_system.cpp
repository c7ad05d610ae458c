#include "standalone/win32/windows_file_system.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <fmt/format.h>

#include "standalone/win32/com_ptr.h"
#include "standalone/win32/wide_text.h"

namespace korvane::standalone::win32 {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// "C:" of a drive path, "\\server\share" of a UNC path, nothing of a relative one.
std::size_t volumeLength(const std::string& path) {
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        const std::size_t server = path.find_first_of("\\/", 2);
        if (server == std::string::npos) return path.size();
        const std::size_t share = path.find_first_of("\\/", server + 1);
        return share == std::string::npos ? path.size() : share;
    }
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// The system's description of `error`, e.g. "Access is denied. (C:\...\settings.rigwell)".
[[noreturn]] void raise(DWORD error, const std::string& path) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? utf8FromWide(std::wstring_view(buffer, length)) : std::string();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty()) text = fmt::format("Error {}", error);
    throw FileSystemError(fmt::format("{} ({})", text, path));
}

class Win32File {
public:
    Win32File(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    ~Win32File() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

protected:
    HANDLE handle_;
    std::string path_;
};

class ReadableWin32File final : public ReadableFile, private Win32File {
public:
    using Win32File::Win32File;
    std::size_t read(void* buffer, std::size_t size) override {
        DWORD got = 0;
        const DWORD wanted = DWORD(std::min<std::size_t>(size, 1u << 30));
        if (!ReadFile(handle_, buffer, wanted, &got, nullptr)) raise(GetLastError(), path_);
        return got;
    }
};

class WritableWin32File final : public WritableFile, private Win32File {
public:
    using Win32File::Win32File;
    void write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<std::size_t>(size, 1u << 30));
            if (!WriteFile(handle_, bytes, chunk, &written, nullptr)) raise(GetLastError(), path_);
            bytes += written;
            size -= written;
        }
    }
    void flush() override {
        if (!FlushFileBuffers(handle_)) raise(GetLastError(), path_);
    }
    void close() override {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) raise(GetLastError(), path_);
    }
};

}  // namespace

std::unique_ptr<ReadableFile> WindowsFileSystem::openForReading(const std::string& path) {
    const HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) raise(GetLastError(), path);
    return std::make_unique<ReadableWin32File>(handle, path);
}

std::unique_ptr<WritableFile> WindowsFileSystem::openForWriting(const std::string& path) {
    const HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) raise(GetLastError(), path);
    return std::make_unique<WritableWin32File>(handle, path);
}

void WindowsFileSystem::replaceFile(const std::string& source, const std::string& target) {
    if (!MoveFileExW(wideFromUtf8(source).c_str(), wideFromUtf8(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        raise(GetLastError(), target);
}

void WindowsFileSystem::removeFile(const std::string& path) {
    if (!DeleteFileW(wideFromUtf8(path).c_str())) raise(GetLastError(), path);
}

void WindowsFileSystem::createDirectories(const std::string& path) {
    // Each folder along the path in turn, after the part that names the volume.
    const std::size_t root = volumeLength(path);
    for (std::size_t at = path.find_first_of("\\/", root);;
         at = path.find_first_of("\\/", at + 1)) {
        const std::string prefix = path.substr(0, at);
        if (prefix.size() > root && !isSeparator(prefix.back()) &&
            !CreateDirectoryW(wideFromUtf8(prefix).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            raise(GetLastError(), prefix);
        if (at == std::string::npos) break;
    }
    if (pathKind(path) != PathKind::Directory) raise(ERROR_DIRECTORY, path);
}

PathKind WindowsFileSystem::pathKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    return PathKind::File;
}

std::optional<std::string> WindowsFileSystem::localAppDataFolder() {
    wchar_t* raw = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    const CoTaskMemory<wchar_t> folder(raw);
    if (FAILED(found) || raw == nullptr) return std::nullopt;
    return utf8FromWide(folder.get());
}

std::string WindowsFileSystem::joinPath(const std::string& folder, const std::string& name) const {
    if (folder.empty() || isSeparator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

bool WindowsFileSystem::isAbsolutePath(const std::string& path) const {
    const bool drive = path.size() >= 3 && path[1] == ':' && isSeparator(path[2]) &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const bool unc = path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]);
    return drive || unc;
}

}  // namespace korvane::standalone::win32
