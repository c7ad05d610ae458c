/*
 * Moves a plug-in's state between its CLAP state extension and a file, byte for byte. Each
 * direction wraps the open file in a small C stream whose ctx leads the static callback back to
 * the wrapper, and the plug-in may call it many times before its save or load returns. Saving runs
 * inside replaceFileContent, where a throw from the lambda is what reports failure.
 */
#include "standalone/state_files.h"

#include <optional>

#include "standalone/file_replacement.h"

namespace korvane::standalone {
namespace {

// A clap_ostream over a file. A file error never crosses the plug-in's C interface: the
// write answers -1 and the error is raised again once the plug-in has returned.
struct FileOutputStream {
    explicit FileOutputStream(WritableFile& file) : file(file) {}

    static std::int64_t CLAP_ABI write(const clap_ostream_t* stream, const void* buffer,
                                       std::uint64_t size) {
        auto& self = *static_cast<FileOutputStream*>(stream->ctx);
        // After one failure further writes are refused, so the first error is the one kept.
        if (self.error) return -1;
        try {
            self.file.write(buffer, std::size_t(size));
        } catch (const FileSystemError& error) {
            self.error = error;
            return -1;
        }
        return std::int64_t(size);
    }

    WritableFile& file;
    std::optional<FileSystemError> error;
    // Holds this object's own address, so a copied wrapper would still lead to the old one.
    clap_ostream_t stream{this, &write};
};

struct FileInputStream {
    explicit FileInputStream(ReadableFile& file) : file(file) {}

    static std::int64_t CLAP_ABI read(const clap_istream_t* stream, void* buffer,
                                      std::uint64_t size) {
        auto& self = *static_cast<FileInputStream*>(stream->ctx);
        try {
            // A short count is passed on as it is; in CLAP, 0 means the end of the file.
            return std::int64_t(self.file.read(buffer, std::size_t(size)));
        } catch (const FileSystemError&) {
            return -1;
        }
    }

    ReadableFile& file;
    clap_istream_t stream{this, &read};
};

}  // namespace

bool saveStateFile(FileSystem& fileSystem, const Plugin& plugin, const std::string& folder,
                   const std::string& fileName) {
    const clap_plugin_state_t* state = plugin.extensions().state;
    if (state == nullptr) return false;
    const std::string path = fileSystem.joinPath(folder, fileName);
    replaceFileContent(fileSystem, path, [&](WritableFile& file) {
        FileOutputStream output(file);
        const bool saved = state->save(&plugin.clapPlugin(), &output.stream);
        // Tested before saved, because the file's own error tells more than the general message
        // below.
        if (output.error) throw *output.error;
        if (!saved) throw FileSystemError("the instrument could not save its state to " + path);
    });
    return true;
}

bool loadStateFile(FileSystem& fileSystem, const Plugin& plugin, const std::string& folder,
                   const std::string& fileName) {
    const clap_plugin_state_t* state = plugin.extensions().state;
    if (state == nullptr) return false;
    const std::unique_ptr<ReadableFile> file =
        fileSystem.openForReading(fileSystem.joinPath(folder, fileName));
    FileInputStream input(*file);
    return state->load(&plugin.clapPlugin(), &input.stream);
}

}  // namespace korvane::standalone
