#pragma once

// A file system in memory with '/' paths, that fails where a test tells it to: a write that
// stops part-way (as a full disk or a power cut would leave it), a failing flush, rename,
// open or directory creation, a file that cannot be read.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "standalone/file_system.h"

namespace korvane::testing {

class FakeFileSystem final : public standalone::FileSystem {
public:
    std::unique_ptr<standalone::ReadableFile> openForReading(const std::string& path) override;
    std::unique_ptr<standalone::WritableFile> openForWriting(const std::string& path) override;
    void replaceFile(const std::string& source, const std::string& target) override;
    void removeFile(const std::string& path) override;
    void createDirectories(const std::string& path) override;
    standalone::PathKind pathKind(const std::string& path) override;
    std::optional<std::string> localAppDataFolder() override { return localAppData; }
    std::string joinPath(const std::string& folder, const std::string& name) const override {
        return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
    }
    bool isAbsolutePath(const std::string& path) const override {
        return !path.empty() && path.front() == '/';
    }

    bool exists(const std::string& path) const { return files.contains(path); }
    const std::string& content(const std::string& path) const { return files.at(path); }

    std::map<std::string, std::string> files;
    std::set<std::string> directories{"/"};
    std::set<std::string> links;
    std::optional<std::string> localAppData = "/users/ada/AppData/Local";

    // Failures. Total bytes all writes may still store before one fails part-way.
    std::optional<std::size_t> writeBudget;
    bool failFlush = false;
    bool failReplace = false;
    std::set<std::string> unwritable;  // openForWriting fails
    std::set<std::string> unreadable;  // openForReading fails
    std::set<std::string> uncreatable;  // createDirectories fails for these and below
    // Reading fails after this many bytes of any file.
    std::optional<std::size_t> readBudget;

    // What happened, in order: "write <path>", "flush <path>", "close <path>",
    // "replace <source> <target>", "remove <path>".
    std::vector<std::string> log;

private:
    friend class FakeWritableFile;
    friend class FakeReadableFile;
    std::string parentOf(const std::string& path) const;
};

}  // namespace korvane::testing
