#pragma once

// Where the device listing's standard output goes. A GUI program started from a console gets
// no standard output of its own: unless the output was redirected to a file or a pipe, the
// program attaches to its parent's console and writes there. Without a parent console
// nothing is printed.

#include <cstdio>

namespace korvane::standalone::win32 {

// A stream on the parent's console when standard output is not redirected and the console
// can be reached; null otherwise (standard output is then used as it is). The caller closes
// it.
std::FILE* openParentConsoleUnlessRedirected();

}  // namespace korvane::standalone::win32
