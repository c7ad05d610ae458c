#pragma once

// Reference renders: the factory presets played through the engine and the voice on its own in
// the situations its tests set up, each reduced to a digest of its output bits. The digests are
// stored beside the tests, so any change to the sound, however small, shows up as a changed
// digest.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/voice_factory.h"

namespace korvane::reference {

// FNV-1a over the bits of every sample: equal digests mean bit-identical output.
class Digest {
public:
    void add(const float* samples, int count);
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325u;
};

struct NamedDigest {
    std::string name;
    std::uint64_t digest;
};

// Lines of "<16 hex digits> <name>".
std::map<std::string, std::uint64_t> readDigests(const std::string& path);
void writeDigests(const std::string& path, const std::vector<NamedDigest>& digests);

// The stored digests of a kind of render ("preset", "voice") for this platform: the library's
// elementary functions differ between the platforms, and so do the last bits of some renders.
std::string referenceFile(const std::string& kind);

// Every digest against the stored one of its name; a failure names each render that differs.
void expectStoredDigests(const std::vector<NamedDigest>& digests, const std::string& path);

}  // namespace korvane::reference

namespace korvane {
inline void PrintTo(InstructionSet set, std::ostream* os) { *os << instructionSetName(set); }
}  // namespace korvane

namespace korvane::reference {

// The renders run once per instruction-set path the voice is compiled for, each against the
// same digests; a path this processor lacks is skipped.
class ReferenceRenders : public ::testing::TestWithParam<InstructionSet> {
protected:
    void SetUp() override;
};

}  // namespace korvane::reference
