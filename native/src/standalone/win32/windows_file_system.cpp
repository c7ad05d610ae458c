/*
 * Implements the program's file access on Win32 calls, taking UTF-8 paths and converting them at
 * each call. Opening returns an object that owns the handle and keeps the path for its messages.
 * Failed operations throw FileSystemError with the system's reason, whereas pathKind and
 * localAppDataFolder answer with Missing or no value. createDirectories builds on pathKind to
 * decide what must be made.
 */
#include "standalone/win32/windows_file_system.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>

#include "standalone/win32/system_error_text.h"
#include "win32/utf16.h"

namespace korvane::standalone::win32 {

using korvane::win32::toUtf16;
using korvane::win32::toUtf8;

namespace {

// Call it directly after the failed call, since another Windows call may overwrite the last error.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw FileSystemError(what + " " + path + ": " + systemErrorText(GetLastError()));
}

class WindowsFile {
public:
    WindowsFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    ~WindowsFile() {
        // INVALID_HANDLE_VALUE marks a file already closed. An error from closing here is dropped;
        // only close() reports it.
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    WindowsFile(const WindowsFile&) = delete;
    WindowsFile& operator=(const WindowsFile&) = delete;

protected:
    HANDLE handle_;
    std::string path_;
};

class WindowsReadableFile final : public ReadableFile, WindowsFile {
public:
    using WindowsFile::WindowsFile;
    std::size_t read(void* buffer, std::size_t size) override {
        DWORD count = 0;
        // ReadFile takes a 32-bit count, so one call is capped at 1 GiB. The result can be smaller
        // than `size`, and 0 for a non-zero request means the end of the file.
        const DWORD wanted = DWORD(std::min<std::size_t>(size, 1u << 30));
        if (!ReadFile(handle_, buffer, wanted, &count, nullptr)) fail("Cannot read", path_);
        return count;
    }
};

class WindowsWritableFile final : public WritableFile, WindowsFile {
public:
    using WindowsFile::WindowsFile;
    void write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const char*>(data);
        // Repeats until everything is out: 2.5 GiB goes as 1, 1 and 0.5 GiB if each call writes
        // its full chunk. A call that writes nothing counts as failure, otherwise the loop might
        // never end.
        while (size > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<std::size_t>(size, 1u << 30));
            if (!WriteFile(handle_, bytes, chunk, &written, nullptr) || written == 0)
                fail("Cannot write", path_);
            bytes += written;
            size -= written;
        }
    }
    void flush() override {
        if (!FlushFileBuffers(handle_)) fail("Cannot write", path_);
    }
    void close() override {
        const HANDLE handle = handle_;
        // Cleared before closing, so the destructor does not close the handle again even when this
        // throws.
        handle_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(handle)) fail("Cannot close", path_);
    }
};

}  // namespace

std::unique_ptr<ReadableFile> WindowsFileSystem::openForReading(const std::string& path) {
    // Others may read the file meanwhile, but a request to open it for writing is refused.
    const HANDLE handle = CreateFileW(toUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail("Cannot open", path);
    return std::make_unique<WindowsReadableFile>(handle, path);
}

std::unique_ptr<WritableFile> WindowsFileSystem::openForWriting(const std::string& path) {
    // CREATE_ALWAYS empties an existing file at once, and share mode 0 keeps others out until the
    // handle closes.
    const HANDLE handle = CreateFileW(toUtf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail("Cannot create", path);
    return std::make_unique<WindowsWritableFile>(handle, path);
}

void WindowsFileSystem::replaceFile(const std::string& source, const std::string& target) {
    // Write-through holds the return until the move has reached the disk. Copying is not allowed,
    // so source and target must be on the same volume.
    if (!MoveFileExW(toUtf16(source).c_str(), toUtf16(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail("Cannot replace", target);
}

void WindowsFileSystem::removeFile(const std::string& path) {
    // A file that is already gone is an error too.
    if (!DeleteFileW(toUtf16(path).c_str())) fail("Cannot remove", path);
}

void WindowsFileSystem::createDirectories(const std::string& path) {
    if (pathKind(path) == PathKind::Directory) return;
    // Parents first: everything up to the last separator that is not the root itself.
    const std::size_t separator = path.find_last_of("\\/");
    // For C:\a\b with C:\a missing, the parent C:\a is created first; its own parent C: counts as
    // root and stops the recursion. A separator at index 0 leaves no parent to make.
    if (separator != std::string::npos && separator > 0) {
        const std::string parent = path.substr(0, separator);
        const bool root = parent.size() <= 2 && parent.back() == ':';
        if (!root && pathKind(parent) == PathKind::Missing) createDirectories(parent);
    }
    // An existing name is tolerated because another process may have created the folder meanwhile,
    // or a link may stand there. The check below then tells a folder or link from a file.
    if (!CreateDirectoryW(toUtf16(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        fail("Cannot create the folder", path);
    if (pathKind(path) != PathKind::Directory && pathKind(path) != PathKind::Link)
        throw FileSystemError("Cannot create the folder " + path + ": a file of that name is in the way");
}

PathKind WindowsFileSystem::pathKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(toUtf16(path).c_str());
    // Any failed query lands here, including one refused for lack of access.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    // Tested before the directory bit, since a junction or directory link carries both.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Directory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return PathKind::Other;
    return PathKind::File;
}

std::optional<std::string> WindowsFileSystem::localAppDataFolder() {
    wchar_t* path = nullptr;
    std::optional<std::string> folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)) && path != nullptr)
        folder = toUtf8(path);
    // The buffer must be freed even when the call failed; null is accepted.
    CoTaskMemFree(path);
    return folder;
}

std::string WindowsFileSystem::joinPath(const std::string& folder, const std::string& name) const {
    // An empty folder yields the bare name, and an existing trailing separator is not doubled.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + "\\" + name;
}

bool WindowsFileSystem::isAbsolutePath(const std::string& path) const {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    // C:\x passes, while C:x and \x do not, as both depend on the current directory or drive. The
    // cast keeps non-ASCII bytes from reaching isalpha as negative values.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && separator(path[2]))
        return true;
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);  // \\server\share
}

}  // namespace korvane::standalone::win32
