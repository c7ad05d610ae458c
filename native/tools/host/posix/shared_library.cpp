/*
 * Keeps a shared library loaded for the lifetime of the object, checking the path first so that a
 * missing file gets its own message.
 */
#include "host/shared_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "host/host_error.h"

namespace korvane::host {

SharedLibrary::SharedLibrary(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw HostError(path + ": no such file");
    // stat follows symbolic links, so a link to a library passes while a directory is refused.
    if (!S_ISREG(info.st_mode)) throw HostError(path + ": not a file");
    // RTLD_LOCAL: the plug-in's symbols must not leak into other modules' lookups.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        throw HostError(path + ": cannot load it as a shared library (" +
                        (reason != nullptr ? reason : "unknown reason") + ")");
    }
}

// handle_ is not null here, since a failed load throws from the constructor.
SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace korvane::host
