#pragma once

// The settings and state files' calls on the Windows file system. Paths are UTF-8 and
// converted at each call; failures are raised with the system's own description and the path.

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
