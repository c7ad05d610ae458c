#pragma once

#include <string_view>

namespace korvane::webview {

// ASCII letters compared without case, everything else exactly: enough for URL schemes and
// host names, which browsers hand over in ASCII.
bool startsWithIgnoringAsciiCase(std::wstring_view text, std::wstring_view prefix);

}  // namespace korvane::webview
