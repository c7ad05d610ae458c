// The faceplate's files as compiled in, and the rules by which requests find them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/resources.h"

namespace korvane::testing {
namespace {

// Checks the compiled-in resource table against the built page files read back from
// KORVANE_PAGE_DIR, then the fonts' table directories and the lookup by request path. The tests
// share the table's order: the first pins it row by row, and the later ones address rows by index,
// so adding or moving a file can mean changing those indices too.
std::vector<std::uint8_t> builtFile(const std::string& name) {
    std::ifstream file(std::string(KORVANE_PAGE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Resources, TheTableHoldsTheBuiltFilesInOrder) {
    struct Row {
        const char* path;
        const char* mimeType;
        const char* file;
    };
    const Row rows[] = {
        {"/", "text/html", "index.html"},
        {"/gui.js", "text/javascript", "gui.js"},
        {"/parameters.json", "application/json", "parameters.json"},
        {"/fonts/Orbitron.ttf", "font/ttf", "fonts/Orbitron.ttf"},
        {"/fonts/PressStart2P.ttf", "font/ttf", "fonts/PressStart2P.ttf"},
        {"/fonts/VT323.ttf", "font/ttf", "fonts/VT323.ttf"},
    };
    // Fatal, because the loop indexes both tables with the same i and would run past the end of a
    // shorter one.
    ASSERT_EQ(kResourceTable.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].path);
        EXPECT_EQ(kResourceTable[i].path, rows[i].path);
        EXPECT_EQ(kResourceTable[i].mimeType, rows[i].mimeType);
        const std::vector<std::uint8_t> built = builtFile(rows[i].file);
        // Two empty files would compare equal below, so a missing or empty built file has to fail
        // here.
        EXPECT_FALSE(built.empty());
        EXPECT_TRUE(std::ranges::equal(kResourceTable[i].bytes, built));
    }
}

// The table directory of a TrueType font: its version, then the tags of its tables.
std::vector<std::string> trueTypeTables(std::span<const std::uint8_t> font) {
    std::vector<std::string> tags;
    if (font.size() < 12 || font[0] != 0 || font[1] != 1 || font[2] != 0 || font[3] != 0) return tags;
    // Big-endian count: bytes 0x00 0x0F give 15 tables.
    const std::size_t count = std::size_t(font[4]) << 8 | font[5];
    // Records of 16 bytes follow the 12-byte header. The first needs 28 bytes in all; a cut-off
    // directory yields just the tags whose records fit whole.
    for (std::size_t i = 0; i < count && 12 + 16 * (i + 1) <= font.size(); ++i)
        tags.emplace_back(reinterpret_cast<const char*>(&font[12 + 16 * i]), 4);
    return tags;
}

TEST(Resources, TheFontsAreTrueTypeAndOrbitronHasItsWeightAxis) {
    for (std::size_t i = 3; i < 6; ++i) {
        SCOPED_TRACE(kResourceTable[i].path);
        const std::vector<std::string> tables = trueTypeTables(kResourceTable[i].bytes);
        EXPECT_NE(std::ranges::find(tables, "glyf"), tables.end());
        // Works both ways: row 3 must have the table, rows 4 and 5 must not.
        EXPECT_EQ(std::ranges::find(tables, "fvar") != tables.end(), i == 3);
    }
}

TEST(Resources, RequestsMatchExactlyAfterTheQueryAndFragmentAreCut) {
    struct Request {
        const char* path;
        int row;  // -1: 404
    };
    // The cut comes at whichever mark is first: "/gui.js#a?b" leaves "/gui.js", while "?/gui.js"
    // leaves an empty path, which matches no row.
    const Request requests[] = {
        {"/", 0},          {"/?", 0},        {"/#top", 0},
        {"/gui.js", 1},    {"/gui.js?v=2", 1}, {"/gui.js#a?b", 1},
        {"/parameters.json", 2}, {"/fonts/VT323.ttf#x", 5}, {"/fonts/Orbitron.ttf?x#y", 3},
        {"/GUI.JS", -1},   {"/index.html", -1}, {"/fonts/", -1},
        {"", -1},          {"?/gui.js", -1},  {"/gui.js/", -1},
        {"gui.js", -1},    {"//gui.js", -1},  {"/fonts/vt323.ttf", -1},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.path);
        const std::optional<webview::Resource> served = fetchResource(r.path);
        // Fatal, so that a row of -1 never gets as far as indexing the table.
        ASSERT_EQ(served.has_value(), r.row >= 0);
        if (!served) continue;
        const ResourceFile& row = kResourceTable[r.row];
        EXPECT_EQ(served->mimeType, row.mimeType);
        EXPECT_TRUE(std::ranges::equal(served->bytes, row.bytes));
    }
}

}  // namespace
}  // namespace korvane::testing
