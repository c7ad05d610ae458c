#pragma once

// Writing a file so that a crash, a full disk or a power cut in the middle never costs the
// previous one: the content goes to a temporary file beside it, which is flushed to the disk
// and then renamed over the old file in one step.

#include <functional>
#include <string>

#include "standalone/file_system.h"

namespace korvane::standalone {

// `writeContent` writes the whole new content into the file it is given and raises when it
// cannot. Any failure leaves `path` as it was, removes the temporary file where it can and
// raises FileSystemError.
void replaceFileContent(FileSystem& fileSystem, const std::string& path,
                        const std::function<void(WritableFile&)>& writeContent);

// The name of the temporary file replaceFileContent writes first.
std::string temporaryPathFor(const std::string& path);

}  // namespace korvane::standalone
