#pragma once

// A shared library opened by path (a Linux shared object or a Windows DLL), closed with the
// object. The platform's loader lives in posix/ and win32/.

#include <string>

namespace korvane::host {

class SharedLibrary {
public:
    // Throws HostError naming the path and the system's reason when the file is missing or
    // is not a library this process can load.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Address of the exported symbol, or null.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace korvane::host
