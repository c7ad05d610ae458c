// Every fuzz target over its stored inputs: the seeds fuzzing starts from, a reproducer for
// each fault found so far, and the kept-* inputs, a smallest set of the fuzzers' finds that
// reaches every branch they reached.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace korvane::fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;  // its folder of stored inputs
    std::string (*run)(Bytes);
};

void PrintTo(const Target& t, std::ostream* out) { *out << t.name; }

const Target kTargets[] = {
    {"state_text", fuzzStateText},
    {"param_text", fuzzParamText},
    {"midi_file", fuzzMidiFile},
    {"process", fuzzProcess},
    {"bridge", fuzzBridge},
    {"settings_text", fuzzSettingsText},
#if defined(__linux__)
    {"faceplate_protocol", fuzzFaceplateProtocol},
#endif
};

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class FuzzRegression : public ::testing::TestWithParam<Target> {};

// The regular files of a folder, by name; none when it does not exist.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_P(FuzzRegression, StoredInputsRunClean) {
    const Target& target = GetParam();
    const std::vector<fs::path> inputs = filesIn(fs::path(KORVANE_FUZZ_INPUTS) / target.name);
    ASSERT_FALSE(inputs.empty()) << "no stored inputs for " << target.name;
    for (const fs::path& input : inputs)
        EXPECT_EQ(target.run(readBytes(input)), "") << target.name << "/" << input.filename().string();
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzRegression, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace korvane::fuzz
