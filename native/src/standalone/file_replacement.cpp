/*
 * Swaps new content in only after the temporary file has been completely written, flushed and
 * closed. A failure on the way triggers a cleanup and then reaches the caller as the original
 * exception.
 */
#include "standalone/file_replacement.h"

namespace korvane::standalone {

std::string temporaryPathFor(const std::string& path) { return path + ".tmp"; }

void replaceFileContent(FileSystem& fileSystem, const std::string& path,
                        const std::function<void(WritableFile&)>& writeContent) {
    const std::string temporary = temporaryPathFor(path);
    try {
        {
            // The inner scope destroys the file object before the rename or the cleanup touches
            // its path.
            const std::unique_ptr<WritableFile> file = fileSystem.openForWriting(temporary);
            writeContent(*file);
            file->flush();
            file->close();
        }
        fileSystem.replaceFile(temporary, path);
    } catch (...) {
        if (fileSystem.pathKind(temporary) == PathKind::File) {
            try {
                fileSystem.removeFile(temporary);
            } catch (const FileSystemError&) {
                // The leftover is harmless: the next write truncates it.
            }
        }
        throw;
    }
}

}  // namespace korvane::standalone
