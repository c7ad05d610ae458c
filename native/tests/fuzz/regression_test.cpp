// Every fuzz target over its stored inputs: the seeds its fuzzing started from, the inputs
// the fuzzer kept, and a reproducer for each fault found so far.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_targets.h"

namespace korvane::fuzz {
namespace {

namespace fs = std::filesystem;

// Reproducers of faults whose mends this tree does not have yet, as target/file. Each must
// still fail; when it passes, it leaves this list.
const std::vector<std::string_view> kAwaitingMends = {
    "process/acid-filter-full-resonance-8000hz",
    "process/acid-filter-full-resonance-11025hz",
    "process/acid-filter-full-resonance-22050hz",
    "process/note-burst-8000hz",
    "process/mono-line-every-10ms-8000hz",
    "process/mono-line-every-10ms-48000hz",
    "process/key-120-8000hz",
    "process/key-1000-sixteen-times",
    "process/sub-drop-decay-48000hz",
    "process/random-acid-decay-48000hz",
    "process/sources-off-under-a-held-note-48000hz",
};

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
};

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class FuzzRegression : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, StoredInputsRunClean) {
    const Target& target = GetParam();
    std::vector<fs::path> inputs;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(KORVANE_FUZZ_INPUTS) / target.name))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << "no stored inputs for " << target.name;

    for (const fs::path& input : inputs) {
        const std::string name = std::string(target.name) + "/" + input.filename().string();
        const std::vector<std::uint8_t> bytes = readBytes(input);
        const std::string fault = target.run(bytes);
        const bool awaiting =
            std::find(kAwaitingMends.begin(), kAwaitingMends.end(), name) != kAwaitingMends.end();
        if (awaiting)
            EXPECT_NE(fault, "") << name << " passes now: take it off the list of reproducers awaiting mends";
        else
            EXPECT_EQ(fault, "") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzRegression, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace korvane::fuzz
