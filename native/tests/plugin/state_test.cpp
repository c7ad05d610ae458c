// The state extension through the host's streams: saving, loading, and every way a stream or
// a text can be wrong.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "clap_fakes.h"
#include "engine/param_table.h"
#include "engine/synth_engine.h"
#include "plugin/state_text.h"

namespace korvane::testing {
namespace {

constexpr int kCutoff = paramIndex("cutoff");

class StateTest : public ::testing::Test {
protected:
    std::string save(PluginHandle& target) {
        OutputStream stream;
        EXPECT_TRUE(target.state().save(target.plugin(), stream.clap()));
        return stream.bytes;
    }
    bool load(PluginHandle& target, const std::string& text) {
        InputStream stream(text);
        return target.state().load(target.plugin(), stream.clap());
    }
    // Some values away from their defaults and a preset, as a session would have them.
    void makeItsOwn(PluginHandle& target) {
        InputEvents in;
        in.add(paramValueEvent(kParams[kCutoff].clapId, 523.25));
        in.add(paramValueEvent(kParams[paramIndex("arp_mode")].clapId, 3.0));
        in.add(paramValueEvent(kParams[paramIndex("m1_s1_amt")].clapId, -0.123456789));
        target.params().flush(target.plugin(), in.clap(), nullptr);
        target.instance().setPreset({"Rave  Stab", true});
    }

    FakeHost host;
    PluginHandle handle{host};
};

TEST_F(StateTest, SavesTheDefaultState) {
    const std::string text = save(handle);
    EXPECT_EQ(text, formatStateText(defaultState()));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
    EXPECT_TRUE(text.starts_with("Korvane 0.8.4\npreset \nedited 0\nsupersaw 0.800000012\n"));
}

TEST_F(StateTest, SaveLoadSaveGivesIdenticalBytesThroughAnyStream) {
    makeItsOwn(handle);
    const std::string saved = save(handle);
    for (std::size_t perCall : {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(4096),
                                std::string::npos}) {
        FakeHost otherHost;
        PluginHandle fresh(otherHost);
        InputStream in(saved);
        in.maxPerCall = perCall;
        ASSERT_TRUE(fresh.state().load(fresh.plugin(), in.clap())) << perCall;
        OutputStream out;
        out.maxPerCall = perCall;
        ASSERT_TRUE(fresh.state().save(fresh.plugin(), out.clap())) << perCall;
        EXPECT_EQ(out.bytes, saved) << perCall;
        EXPECT_EQ(fresh.valueOf("m1_s1_amt"), double(float(-0.123456789)));
        const PresetInfo preset = fresh.instance().preset();
        EXPECT_EQ(preset.name, "Rave  Stab");
        EXPECT_TRUE(preset.edited);
    }
}

TEST_F(StateTest, ALoadTellsTheHostToRescanValues) {
    ASSERT_TRUE(load(handle, "Korvane 0.8.4\ncutoff 500\n"));
    EXPECT_EQ(handle.valueOf("cutoff"), 500.0);
    ASSERT_EQ(host.rescans.size(), 1u);
    EXPECT_EQ(host.rescans[0], std::uint32_t(CLAP_PARAM_RESCAN_VALUES));

    FakeHost bare(false, false);
    PluginHandle tolerated(bare);
    EXPECT_TRUE(load(tolerated, "Korvane 0.8.4\ncutoff 500\n"));
    EXPECT_EQ(tolerated.valueOf("cutoff"), 500.0);
}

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
    for (const Case& c : {Case{"empty stream", "", false},
                          Case{"foreign text", "cutoff 500\nKorvane 0.8.4\n", false},
                          Case{"binary noise", std::string("\x89PNG\r\n\x1a\n\0\0", 10), false},
                          Case{"read error", "Korvane 0.8.4\ncutoff 900\n", true},
                          Case{"two mebibytes", oversized, false}}) {
        InputStream stream(c.text);
        stream.failAtEnd = c.failAtEnd;
        EXPECT_FALSE(handle.state().load(handle.plugin(), stream.clap())) << c.what;
        EXPECT_EQ(save(handle), before) << c.what;
    }
    EXPECT_TRUE(host.rescans.empty());
}

TEST_F(StateTest, AcceptsTextsUpToOneMebibyte) {
    const std::string head = "Korvane 0.8.4\ncutoff 900\n";
    const std::size_t limit = std::size_t(1) << 20;
    EXPECT_TRUE(load(handle, head + std::string(limit - head.size(), '\n')));
    EXPECT_EQ(handle.valueOf("cutoff"), 900.0);
    EXPECT_FALSE(load(handle, "Korvane 0.8.4\ncutoff 400\n" + std::string(limit, '\n')));
    EXPECT_EQ(handle.valueOf("cutoff"), 900.0);
}

TEST_F(StateTest, ASaveFailsWhenTheStreamStopsTakingBytes) {
    for (std::int64_t failReturn : {std::int64_t(0), std::int64_t(-1)}) {
        OutputStream stream;
        stream.maxPerCall = 100;
        stream.acceptLimit = 1000;
        stream.failReturn = failReturn;
        EXPECT_FALSE(handle.state().save(handle.plugin(), stream.clap())) << failReturn;
    }
}

TEST_F(StateTest, LoadedValuesReachTheEngineInTheNextBlock) {
    ASSERT_TRUE(handle.activate());
    ASSERT_EQ(handle.process(64), CLAP_PROCESS_CONTINUE);
    ASSERT_TRUE(load(handle, "Korvane 0.8.4\ncutoff 99999\nsupersaw 0.800000012\n"));
    ASSERT_EQ(handle.process(64), CLAP_PROCESS_CONTINUE);
    const auto& events = handle.instance().engineEvents();
    ASSERT_EQ(events.size(), 1u) << "only the value that changed";
    EXPECT_EQ(events[0].index, kCutoff);
    EXPECT_EQ(handle.instance().engine()->param(kCutoff), 16000.0f);
}

}  // namespace
}  // namespace korvane::testing
