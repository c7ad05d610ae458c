// The state extension as hosts use it: save, load into a fresh instance and save again gives
// the same bytes, whatever the streams' appetite; streams that fail, overflow or carry noise
// are refused or survived without harm; a successful load tells the host to re-read values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "conformance.h"

namespace korvane::conformance {
namespace {

// An instance whose values all differ from their defaults, with a preset name and the edited
// flag from a hand-written state text.
void giveCharacter(const host::HostedPlugin& plugin, std::uint32_t seed) {
    // The name holds two blanks in a row and one at the end, so a round trip shows whether blanks
    // survive. A failed assertion returns from this helper alone and the calling test runs on.
    // This load also costs the instance one rescan call, which later counts have to include.
    ASSERT_TRUE(plugin.load("Korvane 0.8.4\npreset Two  Blanks \nedited 1\n"));
    std::mt19937 random(seed);
    host::EventList in;
    host::EventList out;
    for (const ParamSummary& p : reportedParams(plugin)) {
        double value = std::uniform_real_distribution<double>(p.minValue, p.maxValue)(random);
        // A stepped parameter takes whole values only, so a draw such as 2.7 is sent as 3.
        if (p.flags & CLAP_PARAM_IS_STEPPED) value = std::round(value);
        in.push(host::paramValueEvent(0, p.id, value));
    }
    plugin.flush(in, out);
}

// Counts line breaks, so a last line without one would be missed; the round trip checks the final
// character for that reason.
std::size_t lineCount(const std::string& text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

// The most bytes the host's stream moves in one call, for writing and for reading; SIZE_MAX sets
// no limit.
struct ChunkCase {
    std::size_t saveBytesPerCall;
    std::size_t loadBytesPerCall;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChunkCase.
void PrintTo(const ChunkCase& c, std::ostream* out) {
    *out << c.saveBytesPerCall << " bytes per write, " << c.loadBytesPerCall << " per read";
}

class StateRoundTripTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(StateRoundTripTest, SaveLoadSaveGivesIdenticalBytes) {
    const ChunkCase& c = GetParam();
    Instance original;
    giveCharacter(*original.plugin, 3);
    const std::optional<std::string> saved = original.plugin->save({c.saveBytesPerCall});
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved, original.plugin->save());  // the stream's appetite changes nothing
    EXPECT_EQ(lineCount(*saved), 100u);
    EXPECT_EQ(saved->back(), '\n');
    // The line breaks on both sides pin the whole line, so a trimmed trailing blank or a collapsed
    // pair would fail.
    EXPECT_NE(saved->find("\npreset Two  Blanks \n"), std::string::npos);

    Instance copy;
    ASSERT_TRUE(copy.plugin->load(*saved, {c.loadBytesPerCall}));
    EXPECT_EQ(copy.plugin->save({c.saveBytesPerCall}), saved);
    // Compared without tolerance: the text has to carry enough digits to give back exactly the
    // same double.
    for (const ParamSummary& p : reportedParams(*original.plugin))
        EXPECT_EQ(copy.plugin->value(p.id), original.plugin->value(p.id)) << p.name;
    // A loaded state tells the host to re-read the values; saving and loading never mark the
    // project dirty.
    EXPECT_EQ(copy.host->rescanCalls(), 1);
    // The flags are a bit mask, so further bits beside this one are accepted.
    EXPECT_TRUE(copy.host->rescanFlags() & CLAP_PARAM_RESCAN_VALUES);
    EXPECT_EQ(copy.host->markDirtyCalls(), 0);
    EXPECT_EQ(copy.host->offMainThreadCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Conformance, StateRoundTripTest,
                         ::testing::Values(ChunkCase{SIZE_MAX, SIZE_MAX}, ChunkCase{1, 1},
                                           ChunkCase{2, 3}, ChunkCase{7, 5}, ChunkCase{4096, 1}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique; {2, 3} becomes save_2_load_3.
                             auto text = [](std::size_t n) { return n == SIZE_MAX ? std::string("all") : std::to_string(n); };
                             return "save_" + text(info.param.saveBytesPerCall) + "_load_" +
                                    text(info.param.loadBytesPerCall);
                         });

TEST(State, AHostWithoutParamsOrStateExtensionsCanStillLoad) {
    Instance source;
    giveCharacter(*source.plugin, 4);
    const std::optional<std::string> saved = source.plugin->save();
    ASSERT_TRUE(saved.has_value());
    Instance bare({false, false});
    EXPECT_TRUE(bare.plugin->load(*saved));
    EXPECT_EQ(bare.plugin->save(), saved);
}

struct RefusedLoad {
    const char* name;
    std::string text;
    host::StreamLimits limits;
};

TEST(State, RefusedLoadsChangeNothingAndAreReportedAsFailures) {
    // Acceptable text in itself, so the cases that use it are refused for the read error alone. In
    // the part-way case the 14-byte header is already through when the stream fails after 20
    // bytes.
    const std::string valid = "Korvane 0.8.4\npreset X\nedited 0\ncutoff 500\n";
    std::string oversized = "Korvane 0.8.4\n";
    // Padding with empty lines after a good header leaves the size as the reason for refusal.
    // Reads of 4093 bytes show that the limit applies to the running total, not to a single read.
    oversized.resize(2u << 20, '\n');
    const RefusedLoad cases[] = {
        {"empty stream", "", {}},
        {"first line not Korvane", "cutoff 500\nKorvane 0.8.4\n", {}},
        {"lower-case header", "korvane 0.8.4\ncutoff 500\n", {}},
        {"read error at the start", valid, {SIZE_MAX, 0, -1}},
        {"read error part-way", valid, {3, 20, -1}},
        {"two mebibytes", oversized, {}},
        {"two mebibytes a few bytes at a time", oversized, {4093}},
    };
    // One instance serves all cases, so each refusal must leave the same saved bytes as before the
    // first.
    Instance instance;
    giveCharacter(*instance.plugin, 6);
    const std::optional<std::string> before = instance.plugin->save();
    for (const RefusedLoad& c : cases) {
        EXPECT_FALSE(instance.plugin->load(c.text, c.limits)) << c.name;
        EXPECT_EQ(instance.plugin->save(), before) << c.name;
    }
    EXPECT_EQ(instance.host->rescanCalls(), 1);  // only giveCharacter's own load
}

TEST(State, TextUpToOneMebibyteLoads) {
    std::string text = "Korvane 0.8.4\ncutoff 500\n";
    // Exactly 1048576 bytes, arriving as 1048 reads of 1000 and one of 576; the added empty lines
    // must not disturb the value.
    text.resize(1u << 20, '\n');
    Instance instance;
    EXPECT_TRUE(instance.plugin->load(text, {1000}));
    EXPECT_EQ(instance.plugin->value(paramIdByName(*instance.plugin, "Cutoff")), 500.0);
}

TEST(State, SavingIntoAStreamThatStopsFails) {
    Instance instance;
    // A write that takes nothing (0) and one that reports an error (-1) must both end the save, at
    // the first byte or after 100.
    for (std::int64_t result : {0, -1}) {
        EXPECT_FALSE(instance.plugin->save({SIZE_MAX, 0, result}).has_value());
        EXPECT_FALSE(instance.plugin->save({16, 100, result}).has_value());
    }
}

TEST(State, RandomStreamsLeaveAWorkingInstanceWithValuesInRange) {
    std::mt19937 random(2024);
    // Pieces join into lines: "cutoff ", "1e39" and "\n" in a row give a number too large for a
    // float.
    const char* lines[] = {"cutoff ", "preset ", "edited ", "arp_mode ", "supersaw ", "\r", " ", "nan", "-1e39",
                           "1e39", "0x1p3", "inf", "12abc", "\n", "\n\n", "Korvane", "sample 3.6"};
    Instance instance;
    const std::vector<ParamSummary> params = reportedParams(*instance.plugin);
    ASSERT_TRUE(instance.plugin->activate(48000.0, 1, 256));
    ASSERT_TRUE(instance.plugin->startProcessing());
    Player player(*instance.plugin, 256);
    for (int round = 0; round < 200; ++round) {
        // Even rounds open with a Korvane line, giving the noise behind it a chance to be parsed;
        // odd rounds start with whatever comes first.
        std::string text = round % 2 == 0 ? "Korvane\n" : "";
        const int pieces = std::uniform_int_distribution<int>(0, 60)(random);
        for (int i = 0; i < pieces; ++i) {
            // One third each of raw bytes, zero included, fragments from the list and parameter
            // names.
            if (random() % 3 == 0) {
                text += char(random() % 256);
            } else if (random() % 2 == 0) {
                text += lines[random() % std::size(lines)];
            } else {
                text += params[random() % params.size()].name;  // names are not ids
            }
        }
        // The result is ignored because refusal and acceptance are both fine here. The instance
        // stays active and is kept, so effects add up over the rounds.
        instance.plugin->load(text, {1 + random() % 64});
        for (const ParamSummary& p : params) {
            const std::optional<double> value = instance.plugin->value(p.id);
            ASSERT_TRUE(value.has_value());
            // A NaN fails both comparisons, so it is caught here too.
            ASSERT_TRUE(*value >= p.minValue && *value <= p.maxValue) << p.name << " = " << *value << " after "
                                                                      << round << " rounds";
        }
        const std::optional<std::string> saved = instance.plugin->save();
        ASSERT_TRUE(saved.has_value());
        // A line break that slipped into a stored text, or a lost parameter, would change the
        // count.
        ASSERT_EQ(lineCount(*saved), 100u) << *saved;
        ASSERT_EQ(player.play(256), "");
    }
}

}  // namespace
}  // namespace korvane::conformance
