// The settings reader's fuzz target over its stored inputs, in every build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "settings_text_fuzz.h"

namespace korvane::testing {
namespace {

TEST(SettingsTextFuzzInputs, ReadAndWriteBackTheSame) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KORVANE_SETTINGS_FUZZ_INPUTS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(fuzzing::fuzzSettingsText(bytes.data(), bytes.size()), 0);
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << "the stored inputs were found";
}

}  // namespace
}  // namespace korvane::testing
