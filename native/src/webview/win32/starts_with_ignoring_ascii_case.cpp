/*
 * Tests a prefix by folding A to Z on both sides; an empty prefix matches every text.
 */
#include "webview/win32/starts_with_ignoring_ascii_case.h"

#include <algorithm>

namespace korvane::webview {

bool startsWithIgnoringAsciiCase(std::wstring_view text, std::wstring_view prefix) {
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
    // std::equal reads as many characters of the text as the prefix has, so the length is checked
    // first.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [&](wchar_t a, wchar_t b) { return lower(a) == lower(b); });
}

}  // namespace korvane::webview
