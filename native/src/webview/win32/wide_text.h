#pragma once

// UTF-8 inside, UTF-16 at Windows calls. Malformed input becomes U+FFFD rather than failing.

#include <string>
#include <string_view>

namespace korvane::webview {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// ASCII letters compared without case, everything else exactly: enough for URL schemes and
// host names, which browsers hand over in ASCII.
bool startsWithIgnoringAsciiCase(std::wstring_view text, std::wstring_view prefix);

}  // namespace korvane::webview
