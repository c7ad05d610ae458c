/*
 * Keeps files, folders and links in memory, so that tests can prepare them, make chosen steps fail
 * and read the order of changes from a log. Opening hands out a small object that refers back to
 * the file system, which must therefore outlive it. A reader works on a copy taken at opening,
 * while a writer appends straight to the stored file. The read and write budgets are shared by all
 * open files and shrink with the bytes moved.
 */
#include "fake_file_system.h"

#include <algorithm>
#include <cstring>

namespace korvane::testing {

using standalone::FileSystemError;
using standalone::PathKind;

class FakeReadableFile final : public standalone::ReadableFile {
public:
    FakeReadableFile(FakeFileSystem& fs, std::string bytes) : fs_(fs), bytes_(std::move(bytes)) {}

    std::size_t read(void* buffer, std::size_t size) override {
        std::size_t count = std::min(size, bytes_.size() - position_);
        if (fs_.readBudget) {
            // At the end of the data count is 0, so even a spent budget lets the reader see the
            // end.
            if (*fs_.readBudget == 0 && count > 0) throw FileSystemError("read failed");
            // With 10 bytes, a budget of 4 and reads of 8, the first read returns 4 and the second
            // throws.
            count = std::min(count, *fs_.readBudget);
            *fs_.readBudget -= count;
        }
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }

private:
    FakeFileSystem& fs_;
    std::string bytes_;
    std::size_t position_ = 0;
};

class FakeWritableFile final : public standalone::WritableFile {
public:
    FakeWritableFile(FakeFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

    // Bytes land in the file as they are written, so a failure leaves what got there.
    void write(const void* data, std::size_t size) override {
        std::size_t count = size;
        if (fs_.writeBudget) count = std::min(count, *fs_.writeBudget);
        // The entry is looked up by path on each write, so writing after a rename starts a new
        // file under the old name.
        fs_.files[path_].append(static_cast<const char*>(data), count);
        fs_.log.push_back("write " + path_);
        if (fs_.writeBudget) *fs_.writeBudget -= count;
        // With a budget of 5, a write of 8 stores 5 bytes, logs the write and then throws.
        if (count < size) throw FileSystemError("There is not enough space on the disk.");
    }
    void flush() override {
        fs_.log.push_back("flush " + path_);
        if (fs_.failFlush) throw FileSystemError("flush failed");
    }
    void close() override { fs_.log.push_back("close " + path_); }

private:
    FakeFileSystem& fs_;
    std::string path_;
};

std::string FakeFileSystem::parentOf(const std::string& path) const {
    const std::size_t slash = path.rfind('/');
    // "/a/b" gives "/a"; "/a" and a name without a slash both give "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::unique_ptr<standalone::ReadableFile> FakeFileSystem::openForReading(const std::string& path) {
    if (!files.contains(path) || unreadable.contains(path))
        throw FileSystemError("cannot open " + path);
    return std::make_unique<FakeReadableFile>(*this, files.at(path));
}

std::unique_ptr<standalone::WritableFile> FakeFileSystem::openForWriting(const std::string& path) {
    if (unwritable.contains(path) || !directories.contains(parentOf(path)))
        throw FileSystemError("cannot create " + path);
    // Old content is gone as soon as the file is opened, even if nothing is written afterwards.
    files[path].clear();
    return std::make_unique<FakeWritableFile>(*this, path);
}

void FakeFileSystem::replaceFile(const std::string& source, const std::string& target) {
    // Logged before the checks, so failed attempts appear in the log as well.
    log.push_back("replace " + source + " " + target);
    if (failReplace || !files.contains(source)) throw FileSystemError("cannot rename " + source);
    files[target] = std::move(files[source]);
    files.erase(source);
}

void FakeFileSystem::removeFile(const std::string& path) {
    log.push_back("remove " + path);
    if (files.erase(path) == 0) throw FileSystemError("cannot remove " + path);
}

void FakeFileSystem::createDirectories(const std::string& path) {
    // The added slash keeps the match to whole names: blocking "/a" also blocks "/a/b" but not
    // "/ab".
    for (const std::string& blocked : uncreatable)
        if (path == blocked || path.starts_with(blocked + "/"))
            throw FileSystemError("cannot create the folder " + path);
    if (files.contains(path)) throw FileSystemError(path + " is a file");
    // Adds the parents first: "/a/b/c" inserts "/a" and "/a/b" here. The search starts at 1 to
    // skip the root slash.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        directories.insert(path.substr(0, slash));
    directories.insert(path);
}

PathKind FakeFileSystem::pathKind(const std::string& path) {
    // Links are looked up first, so a path that is also a file or folder reports as a link.
    if (links.contains(path)) return PathKind::Link;
    if (files.contains(path)) return PathKind::File;
    if (directories.contains(path)) return PathKind::Directory;
    return PathKind::Missing;
}

}  // namespace korvane::testing
