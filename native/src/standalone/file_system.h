#pragma once

// The file-system calls the settings and state files need. Paths are UTF-8 text in the
// platform's own syntax. Failures are raised as FileSystemError, whose text describes the
// failure for the user (it ends up in "Unable to save state: {}"); only pathKind never raises.
// The program uses the platform's file system; tests use one in memory that can fail on
// purpose.

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace korvane::standalone {

class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PathKind {
    Missing,
    File,
    Directory,
    Link,  // a symbolic link or a junction, whatever it points to
    Other,
};

class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    // Reads up to `size` bytes; answers how many, 0 at the end of the file.
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
};

class WritableFile {
public:
    virtual ~WritableFile() = default;
    // Writes all `size` bytes, or raises.
    virtual void write(const void* data, std::size_t size) = 0;
    // Writes everything through to the storage device, so that a rename made afterwards
    // never exposes a file whose bytes were lost in a power cut.
    virtual void flush() = 0;
    // Closes the file, raising when the last bytes could not be written. Destroying an
    // open file closes it without raising.
    virtual void close() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens an existing file for reading in binary mode.
    virtual std::unique_ptr<ReadableFile> openForReading(const std::string& path) = 0;
    // Creates or truncates a file for writing in binary mode.
    virtual std::unique_ptr<WritableFile> openForWriting(const std::string& path) = 0;
    // Renames `source` to `target`, replacing `target` if it exists, in one step: afterwards
    // `target` is either the old file or the whole new one, never a mix or nothing.
    virtual void replaceFile(const std::string& source, const std::string& target) = 0;
    virtual void removeFile(const std::string& path) = 0;
    // Creates the directory with all its missing parents; an existing directory is fine.
    virtual void createDirectories(const std::string& path) = 0;

    virtual PathKind pathKind(const std::string& path) = 0;

    // The user's local application data folder (on Windows the known folder
    // FOLDERID_LocalAppData); nothing when it cannot be found.
    virtual std::optional<std::string> localAppDataFolder() = 0;

    // Path syntax: `name` appended to `folder` with the platform's separator.
    virtual std::string joinPath(const std::string& folder, const std::string& name) const = 0;
    virtual bool isAbsolutePath(const std::string& path) const = 0;
};

}  // namespace korvane::standalone
