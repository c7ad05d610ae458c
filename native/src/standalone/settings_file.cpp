/*
 * Moves settings between a StandaloneSettings object and one file in the given folder. Reading
 * goes through a size-capped loader and parseSettingsText into a temporary, so the caller's object
 * changes only after everything succeeded. Writing formats the whole text in memory first and then
 * hands it to replaceFileContent. Both directions turn a FileSystemError into a false result.
 */
#include "standalone/settings_file.h"

#include <array>

#include "standalone/file_replacement.h"
#include "standalone/settings_text.h"

namespace korvane::standalone {
namespace {

// The file's bytes, cut after the last line end within the limit when it is longer.
std::string readLimited(FileSystem& fileSystem, const std::string& path) {
    const std::unique_ptr<ReadableFile> file = fileSystem.openForReading(path);
    std::string text;
    std::array<char, 64 * 1024> chunk;
    // The loop gives up only above the limit, so a file of exactly that size is still read to its
    // end and returned whole.
    while (text.size() <= kMaxSettingsFileBytes) {
        const std::size_t count = file->read(chunk.data(), chunk.size());
        if (count == 0) return text;
        text.append(chunk.data(), count);
    }
    text.resize(kMaxSettingsFileBytes);
    const std::size_t lastLineEnd = text.rfind('\n');
    // With no line end in the kept part there is no whole line, so the text becomes empty.
    text.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
    return text;
}

}  // namespace

bool readSettingsFile(FileSystem& fileSystem, const std::string& folder,
                      StandaloneSettings& settings) {
    std::optional<StandaloneSettings> read;
    try {
        read = parseSettingsText(readLimited(fileSystem, fileSystem.joinPath(folder, kSettingsFileName)));
    } catch (const FileSystemError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!read) return false;
    settings = std::move(*read);
    return true;
}

bool writeSettingsFile(FileSystem& fileSystem, const std::string& folder,
                       const StandaloneSettings& settings) {
    const std::string text = formatSettingsText(settings);
    try {
        fileSystem.createDirectories(folder);
        replaceFileContent(fileSystem, fileSystem.joinPath(folder, kSettingsFileName),
                           [&](WritableFile& file) { file.write(text.data(), text.size()); });
    } catch (const FileSystemError&) {
        return false;
    }
    return true;
}

}  // namespace korvane::standalone
