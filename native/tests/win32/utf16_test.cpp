#include "win32/utf16.h"

#include <gtest/gtest.h>

namespace korvane::win32 {
namespace {

TEST(Utf16, RoundTripsAndReplacesBrokenSequences) {
    for (const std::string text : {"", "Korvane", "Klänge ✓ 𝄞", "a\tb\nc"})
        EXPECT_EQ(toUtf8(toUtf16(text)), text);
    EXPECT_EQ(toUtf16("\xC3"), L"\xFFFD");
    // A lone surrogate, which a page's script can hand over.
    EXPECT_EQ(toUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace korvane::win32
