// The state extension through the host's streams: saving, loading, and every way a stream or
// a text can be wrong.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/param_table.h"
#include "engine/synth_engine.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/memory_streams.h"
#include "host/process_block.h"
#include "in_process_plugin.h"
#include "plugin/state_text.h"

namespace korvane::testing {
namespace {

// The index serves the event and engine checks; the state text and valueOf use the name instead.
constexpr int kCutoff = paramIndex("cutoff");

// The plug-in is not activated here, so most tests save and load without any audio running. Only
// the test that looks at engine events activates it.
class StateTest : public ::testing::Test {
protected:
    // Uses EXPECT because GoogleTest's ASSERT macros can only return from void functions. After a
    // failed save the empty string lets the test go on to its own comparisons.
    std::string save(const InProcessPlugin& target) {
        const std::optional<std::string> saved = target.save();
        EXPECT_TRUE(saved);
        return saved.value_or("");
    }
    // Some values away from their defaults and a preset, as a session would have them.
    void makeItsOwn(InProcessPlugin& target) {
        // The values go in through the params extension's flush, which needs no process call. The
        // amount -0.123456789 has no exact float, and the two spaces in the preset name would show
        // a loader that collapses blanks.
        host::EventList in;
        in.push(host::paramValueEvent(0, kParams[kCutoff].clapId, 523.25));
        in.push(host::paramValueEvent(0, kParams[paramIndex("arp_mode")].clapId, 3.0));
        in.push(host::paramValueEvent(0, kParams[paramIndex("m1_s1_amt")].clapId, -0.123456789));
        target.params()->flush(&target.plugin(), in.input(), nullptr);
        target.instance().setPreset({"Rave  Stab", true});
    }

    host::Host host{"korvane plug-in tests"};
    InProcessPlugin handle{host};
};

TEST_F(StateTest, SavesTheDefaultState) {
    const std::string text = save(handle);
    EXPECT_EQ(text, formatStateText(defaultState()));
    // Three lines for header, preset and edited flag, then one for each of the 97 parameters.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
    // The default preset name is empty, which leaves a space at the end of its line. 0.800000012
    // is the float nearest 0.8 written with nine significant digits, enough to read the same float
    // back.
    EXPECT_TRUE(text.starts_with("Korvane 0.8.4\npreset \nedited 0\nsupersaw 0.800000012\n"));
}

TEST_F(StateTest, SaveLoadSaveGivesIdenticalBytesThroughAnyStream) {
    makeItsOwn(handle);
    const std::string saved = save(handle);
    // Small limits split lines and numbers across calls, down to one byte at a time, so neither
    // side may assume that a call moves all it asked for. The last value, the largest size_t, is
    // in effect no limit.
    for (std::size_t perCall : {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(4096),
                                std::string::npos}) {
        host::Host otherHost("korvane plug-in tests");
        InProcessPlugin fresh(otherHost);
        const host::StreamLimits limits{.maxBytesPerCall = perCall};
        ASSERT_TRUE(fresh.load(saved, limits)) << perCall;
        const std::optional<std::string> out = fresh.save(limits);
        ASSERT_TRUE(out) << perCall;
        EXPECT_EQ(*out, saved) << perCall;
        // What comes back is the amount narrowed to float, not the double the host sent.
        EXPECT_EQ(fresh.valueOf("m1_s1_amt"), double(float(-0.123456789)));
        const PresetInfo preset = fresh.instance().preset();
        EXPECT_EQ(preset.name, "Rave  Stab");
        EXPECT_TRUE(preset.edited);
    }
}

TEST_F(StateTest, ALoadTellsTheHostToRescanValues) {
    ASSERT_TRUE(handle.load("Korvane 0.8.4\ncutoff 500\n"));
    EXPECT_EQ(handle.valueOf("cutoff"), 500.0);
    ASSERT_EQ(host.rescanCalls(), 1);
    EXPECT_EQ(host.rescanFlags(), std::uint32_t(CLAP_PARAM_RESCAN_VALUES));

    // A host without the params extension cannot be told to rescan, yet the load must still
    // succeed and set the value.
    host::Host bare("bare host", {.params = false, .state = false});
    InProcessPlugin tolerated(bare);
    EXPECT_TRUE(tolerated.load("Korvane 0.8.4\ncutoff 500\n"));
    EXPECT_EQ(tolerated.valueOf("cutoff"), 500.0);
}

// The state before holds a cutoff of 523.25, while the failing texts that name a cutoff give 500
// or 900, so even a partly applied load would change the saved text.
TEST_F(StateTest, AFailedLoadChangesNothingAndSaysSo) {
    makeItsOwn(handle);
    const std::string before = save(handle);
    // A Korvane header past the size limit, padded with lines a loader skips.
    const std::string oversized = "Korvane 0.8.4\ncutoff 900\n" + std::string(2 << 20, '\n');

    struct Case {
        const char* what;
        std::string text;
        bool failAtEnd;
    };
    // The foreign text has a valid header, but not on its first line. The noise is built with an
    // explicit length of 10 because it contains zero bytes, where a plain C string would end.
    for (const Case& c : {Case{"empty stream", "", false},
                          Case{"foreign text", "cutoff 500\nKorvane 0.8.4\n", false},
                          Case{"binary noise", std::string("\x89PNG\r\n\x1a\n\0\0", 10), false},
                          Case{"read error", "Korvane 0.8.4\ncutoff 900\n", true},
                          Case{"two mebibytes", oversized, false}}) {
        host::StreamLimits limits;
        // The whole text arrives before the error, so a loader that parsed what it had would
        // succeed. It must tell an error from the end of the stream.
        if (c.failAtEnd) limits.failAfter = c.text.size();  // -1 where the stream would end
        EXPECT_FALSE(handle.load(c.text, limits)) << c.what;
        EXPECT_EQ(save(handle), before) << c.what;
    }
    EXPECT_EQ(host.rescanCalls(), 0);
}

TEST_F(StateTest, AcceptsTextsUpToOneMebibyte) {
    const std::string head = "Korvane 0.8.4\ncutoff 900\n";
    const std::size_t limit = std::size_t(1) << 20;
    // The padding brings the text to exactly 1048576 bytes, which is still accepted. The second
    // text is 25 bytes longer, and its cutoff of 400 must not replace the 900.
    EXPECT_TRUE(handle.load(head + std::string(limit - head.size(), '\n')));
    EXPECT_EQ(handle.valueOf("cutoff"), 900.0);
    EXPECT_FALSE(handle.load("Korvane 0.8.4\ncutoff 400\n" + std::string(limit, '\n')));
    EXPECT_EQ(handle.valueOf("cutoff"), 900.0);
}

TEST_F(StateTest, ASaveFailsWhenTheStreamStopsTakingBytes) {
    // A write that returns 0 has taken nothing, and retrying it could go on forever, so it counts
    // as a failure just as -1 does.
    for (std::int64_t failReturn : {std::int64_t(0), std::int64_t(-1)}) {
        const host::StreamLimits limits{
            .maxBytesPerCall = 100, .failAfter = 1000, .failResult = failReturn};
        EXPECT_FALSE(handle.save(limits)) << failReturn;
    }
}

TEST_F(StateTest, LoadedValuesReachTheEngineInTheNextBlock) {
    host::ProcessBlock block(2, kMaxFrames);
    ASSERT_TRUE(handle.activate(48000.0, 1, kMaxFrames));
    // Sends the initial values, so that the block after the load shows only what the load changed.
    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    // The supersaw value is the default already, so it causes no event. The cutoff is stored as
    // given and limited to 16000 only in the engine.
    ASSERT_TRUE(handle.load("Korvane 0.8.4\ncutoff 99999\nsupersaw 0.800000012\n"));
    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    const auto& events = handle.instance().engineEvents();
    ASSERT_EQ(events.size(), 1u) << "only the value that changed";
    EXPECT_EQ(events[0].index, kCutoff);
    EXPECT_EQ(handle.instance().engine()->param(kCutoff), 16000.0f);
}

}  // namespace
}  // namespace korvane::testing
