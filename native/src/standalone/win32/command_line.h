#pragma once

// The process's command line, split by the platform's rules (CommandLineToArgvW) into UTF-8
// arguments; the first is the program's path as typed.

#include <string>
#include <vector>

namespace korvane::standalone::win32 {

std::vector<std::string> commandLineArguments();

}  // namespace korvane::standalone::win32
