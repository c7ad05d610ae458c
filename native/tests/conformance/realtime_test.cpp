// After activation the plug-in's process call allocates nothing, whatever the host sends:
// notes, MIDI, every parameter at hostile values, more events than its list holds, resets,
// flushes, state loads and factory-preset loads between blocks. On glibc the count covers the whole process,
// the loaded module included (its malloc calls reach the counting malloc of this program).
// A Windows DLL links its own C runtime, so there the count covers only the host's side:
// the Linux run of this test is the one that speaks for the plug-in.

#include <gtest/gtest.h>

#include <random>

#include "alloc_counter.h"
#include "conformance.h"
#include "host/preset_discovery.h"

namespace korvane::conformance {
namespace {

TEST(Realtime, ProcessAllocatesNothingAfterActivation) {
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    const std::vector<ParamSummary> params = reportedParams(plugin);
    constexpr std::uint32_t kMaxBlock = 2048;
    constexpr std::int64_t kFrames = 200000;
    ASSERT_TRUE(plugin.activate(48000.0, 1, kMaxBlock));
    ASSERT_TRUE(plugin.startProcessing());
    Timeline performance = randomPerformance(params, 99, kFrames, ValueChoice::Hostile);
    host::ProcessBlock block(2, kMaxBlock);
    host::EventList flushIn;
    host::EventList flushOut;
    for (const ParamSummary& p : params) flushIn.push(host::paramValueEvent(0, p.id, p.maxValue));
    const std::optional<std::string> state = plugin.save();
    ASSERT_TRUE(state.has_value());
    const std::vector<host::FoundPreset> presets = host::discoverPresets(module().entry(), kPluginId);
    ASSERT_FALSE(presets.empty());

    std::mt19937 random(8);
    std::uint64_t allocations = 0;
    std::int64_t position = 0;
    for (int b = 0; position < kFrames; ++b) {
        const auto frames = std::uniform_int_distribution<std::uint32_t>(1, kMaxBlock)(random);
        block.in.clear();
        block.out.clear();
        performance.pushBlock(position, frames, block.in);
        if (b == 10) {
            // More events than the plug-in's list has room for.
            for (int i = 0; i < 5000; ++i)
                block.in.push(host::paramValueEvent(std::uint32_t(i) % frames, params[i % params.size()].id, i));
        }
        block.hasTransport = b % 2 == 0;
        block.transport = host::tempoTransport(90.0 + b % 50);
        {
            const testing::AllocationScope scope;
            EXPECT_EQ(block.run(plugin, frames), CLAP_PROCESS_CONTINUE);
            if (b % 17 == 0) plugin.reset();
            if (b % 23 == 0) plugin.flush(flushIn, flushOut);
            allocations += scope.count();
        }
        // Main-thread work between blocks, outside the count.
        if (b % 29 == 0) {
            EXPECT_TRUE(plugin.load(*state));
        }
        if (b % 13 == 0) {
            const host::FoundPreset& found = presets[std::size_t(b / 13) % presets.size()];
            EXPECT_TRUE(plugin.loadPreset(found.location.kind, nullptr, found.preset.loadKey->c_str()));
        }
        position += frames;
    }
    EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace korvane::conformance
