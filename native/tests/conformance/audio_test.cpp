// Every block a host asks for is written in full and only in full, and holds only finite,
// normal (or zero) samples: at every sample rate a host may run, for every block length,
// fixed or changing from call to call, through seeded random performances that play every
// parameter.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "conformance.h"

namespace korvane::conformance {
namespace {

// Enough frames for many blocks at the largest size, with voices starting, stealing and
// releasing.
constexpr std::int64_t kFrames = 3 * 16384 + 1000;

struct AudioCase {
    const char* name;
    double sampleRate;
    BlockPattern blocks;
    ValueChoice values;
};

void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.name; }

const AudioCase kCases[] = {
    {"8 kHz", 8000.0, {512, 0}, ValueChoice::InRange},
    {"11.025 kHz", 11025.0, {256, 0}, ValueChoice::InRange},
    {"22.05 kHz", 22050.0, {1024, 0}, ValueChoice::InRange},
    {"44.1 kHz", 44100.0, {441, 0}, ValueChoice::InRange},
    {"48 kHz", 48000.0, {128, 0}, ValueChoice::Hostile},
    {"88.2 kHz", 88200.0, {2048, 0}, ValueChoice::InRange},
    {"96 kHz", 96000.0, {0, 4096}, ValueChoice::InRange},
    {"176.4 kHz", 176400.0, {4096, 0}, ValueChoice::InRange},
    {"192 kHz", 192000.0, {0, 1024}, ValueChoice::Hostile},
    {"384 kHz", 384000.0, {8192, 0}, ValueChoice::InRange},
    {"768 kHz", 768000.0, {16384, 0}, ValueChoice::Hostile},
    {"fractional 44099.7 Hz", 44099.7, {500, 0}, ValueChoice::InRange},
    {"fractional 47999.5 Hz", 47999.5, {0, 700}, ValueChoice::InRange},
    {"fractional 8000.4 Hz", 8000.4, {64, 0}, ValueChoice::InRange},
    {"blocks of 1", 48000.0, {1, 0}, ValueChoice::InRange},
    {"blocks of 2", 48000.0, {2, 0}, ValueChoice::Hostile},
    {"blocks of 3", 48000.0, {3, 0}, ValueChoice::InRange},
    {"blocks of 127", 48000.0, {127, 0}, ValueChoice::InRange},
    {"blocks of 129", 48000.0, {129, 0}, ValueChoice::InRange},
    {"blocks of 16384", 48000.0, {16384, 0}, ValueChoice::Hostile},
    {"random blocks up to 16384", 48000.0, {0, 16384}, ValueChoice::Hostile},
    {"random blocks up to 200", 44100.0, {0, 200}, ValueChoice::Hostile},
};

class AudioOutputTest : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioOutputTest, EveryBlockIsCleanAndComplete) {
    const AudioCase& c = GetParam();
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    const std::uint32_t largest = c.blocks.largest();
    ASSERT_TRUE(plugin.activate(c.sampleRate, 1, largest));
    ASSERT_TRUE(plugin.startProcessing());
    Player player(plugin, largest);
    Timeline performance = randomPerformance(reportedParams(plugin), 7, kFrames, c.values);
    player.recording = true;
    EXPECT_EQ(player.play(performance, kFrames, c.blocks, 11), "");
    // The performance made sound, so the checks saw real signal.
    float loudest = 0.0f;
    for (float s : player.left) loudest = std::max(loudest, std::fabs(s));
    EXPECT_GT(loudest, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Conformance, AudioOutputTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AudioCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(AudioOutput, AMonoOutputBufferIsWrittenInFull) {
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    ASSERT_TRUE(plugin.activate(48000.0, 1, 256));
    ASSERT_TRUE(plugin.startProcessing());
    Player player(plugin, 256, 1);
    Timeline performance = randomPerformance(reportedParams(plugin), 3, 20000, ValueChoice::InRange);
    EXPECT_EQ(player.play(performance, 20000, {256, 0}), "");
}

}  // namespace
}  // namespace korvane::conformance
