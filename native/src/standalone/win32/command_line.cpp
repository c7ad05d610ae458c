/*
 * Splits the process's command line and converts each argument to UTF-8; the list is empty if
 * splitting fails.
 */
#include "standalone/win32/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "standalone/win32/wide_text.h"

namespace korvane::standalone::win32 {

std::vector<std::string> commandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8FromWide(split[i]));
    // One block holds the array and its strings.
    LocalFree(split);
    return arguments;
}

}  // namespace korvane::standalone::win32
