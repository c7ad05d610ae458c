/*
 * Turns rendered samples into digests and checks them against a text file kept per platform and
 * kind of render. A test collects named digests and hands them to expectStoredDigests, which
 * either writes them out or reads the stored ones and compares by name. The reader and writer
 * share a fixed line layout, so they must change together.
 */
#include "reference_renders.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace korvane::reference {

// Bytes are taken from the lowest up by shifting, so the byte order of the machine doesn't matter.
// The hash carries over between calls: adding 3 samples and then the next 2 equals adding the 5 at
// once.
void Digest::add(const float* samples, int count) {
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            hash_ ^= (bits >> (8 * byte)) & 0xFFu;
            hash_ *= 0x100000001B3u;
        }
    }
}

std::string referenceFile(const std::string& kind) {
#if defined(_WIN32)
    const std::string platform = "windows";
#else
    const std::string platform = "linux";
#endif
    return std::string(KORVANE_REFERENCE_DIR) + "/" + platform + "_" + kind + "_digests.txt";
}

// A file that can't be opened gives an empty map, which expectStoredDigests reports as a failure.
std::map<std::string, std::uint64_t> readDigests(const std::string& path) {
    std::map<std::string, std::uint64_t> digests;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // Sixteen hex digits fill positions 0 to 15, the blank is at 16 and the name starts at 17,
        // so 18 characters is the shortest usable line.
        if (line.size() < 18 || line[16] != ' ') continue;
        digests[line.substr(17)] = std::strtoull(line.substr(0, 16).c_str(), nullptr, 16);
    }
    return digests;
}

void writeDigests(const std::string& path, const std::vector<NamedDigest>& digests) {
    std::ofstream file(path, std::ios::binary);  // the same line ends on every platform
    for (const NamedDigest& d : digests) {
        char hex[17];
        // The zero padding keeps the blank at position 16, where readDigests looks for it: 0x1f
        // becomes fourteen zeros and "1f".
        std::snprintf(hex, sizeof hex, "%016" PRIx64, d.digest);
        file << hex << ' ' << d.name << '\n';
    }
}

// Skipping in SetUp keeps the test body from running, so no voice is made for an unsupported path.
void ReferenceRenders::SetUp() {
    if (!instructionSetSupported(GetParam()))
        GTEST_SKIP() << "this processor does not run " << instructionSetName(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Paths, ReferenceRenders, ::testing::ValuesIn(kInstructionSets),
                         [](const ::testing::TestParamInfo<InstructionSet>& info) {
                             std::string name = instructionSetName(info.param);
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

void expectStoredDigests(const std::vector<NamedDigest>& digests, const std::string& path) {
    // KORVANE_WRITE_REFERENCE_DIGESTS=1 stores the renders as the new reference instead, for a
    // change that is meant to change the sound.
    const char* write = std::getenv("KORVANE_WRITE_REFERENCE_DIGESTS");
    if (write != nullptr && std::strcmp(write, "1") == 0) {
        // The file is replaced as a whole, so the digests of the last path to run are the ones
        // that remain.
        writeDigests(path, digests);
        return;
    }
    const std::map<std::string, std::uint64_t> stored = readDigests(path);
    ASSERT_FALSE(stored.empty()) << "no reference digests in " << path;
    // This also notices stored names that no render produces any longer, which the loop below
    // can't see.
    EXPECT_EQ(stored.size(), digests.size()) << path;
    int differing = 0;
    for (const NamedDigest& d : digests) {
        const auto found = stored.find(d.name);
        if (found == stored.end()) {
            ADD_FAILURE() << "no reference digest for " << d.name;
        } else if (found->second != d.digest) {
            ++differing;
            ADD_FAILURE() << "the output of " << d.name << " differs from its reference";
        }
    }
    EXPECT_EQ(differing, 0) << "of " << digests.size() << " renders";
}

}  // namespace korvane::reference
