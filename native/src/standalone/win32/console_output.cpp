#include "standalone/win32/console_output.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

namespace korvane::standalone::win32 {

std::FILE* openParentConsoleUnlessRedirected() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool redirected = output != nullptr && output != INVALID_HANDLE_VALUE &&
                            GetFileType(output) != FILE_TYPE_UNKNOWN;
    if (redirected) return nullptr;
    // Windows starts a GUI program without a console. Wine attaches it to its parent's
    // console already, and then refuses to attach it again: that console is the parent's too.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
        return nullptr;
    // A stream of its own rather than stdout reopened with freopen, which Wine's C runtime
    // refuses for the console.
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return nullptr;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    if (descriptor < 0) {
        CloseHandle(console);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "w");
    if (stream == nullptr) _close(descriptor);
    return stream;
}

}  // namespace korvane::standalone::win32
