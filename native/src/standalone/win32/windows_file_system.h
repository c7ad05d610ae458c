#pragma once

// The settings and state files on Windows: wide-character paths, a flush to the disk before a
// file is renamed over the old one, and the user's local application data folder.

#include "standalone/file_system.h"

namespace korvane::standalone::win32 {

class WindowsFileSystem final : public FileSystem {
public:
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override;
    std::unique_ptr<WritableFile> openForWriting(const std::string& path) override;
    void replaceFile(const std::string& source, const std::string& target) override;
    void removeFile(const std::string& path) override;
    void createDirectories(const std::string& path) override;
    PathKind pathKind(const std::string& path) override;
    std::optional<std::string> localAppDataFolder() override;
    std::string joinPath(const std::string& folder, const std::string& name) const override;
    bool isAbsolutePath(const std::string& path) const override;
};

}  // namespace korvane::standalone::win32
