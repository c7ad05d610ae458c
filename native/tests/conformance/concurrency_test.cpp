// The main thread saves and loads state and reads and converts values while the audio
// thread processes, flushes between blocks and sends parameter events of its own. Run under
// ThreadSanitizer (the native-tsan preset) this must report nothing; in every build the audio
// stays clean and every saved state is whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "conformance.h"

namespace korvane::conformance {
namespace {

// Saved states of instances set to random values, as a host keeps them in its projects.
std::vector<std::string> randomStates(int count) {
    std::vector<std::string> states;
    std::mt19937 random(31);
    for (int s = 0; s < count; ++s) {
        Instance source;
        host::EventList in;
        host::EventList out;
        for (const ParamSummary& p : reportedParams(*source.plugin))
            in.push(host::paramValueEvent(0, p.id, std::uniform_real_distribution<double>(p.minValue, p.maxValue)(random)));
        source.plugin->flush(in, out);
        states.push_back(source.plugin->save().value_or(""));
    }
    return states;
}

TEST(Concurrency, MainThreadStateWorkWhileTheAudioThreadProcesses) {
    const std::vector<std::string> states = randomStates(6);
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    const std::vector<ParamSummary> params = reportedParams(plugin);
    constexpr std::uint32_t kBlock = 256;
    constexpr std::int64_t kChunk = 24000;
    ASSERT_TRUE(plugin.activate(48000.0, 1, kBlock));

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> audioFailed{false};
    std::string audioFault;  // read only after the join
    std::thread audio([&] {
        if (!plugin.startProcessing()) audioFault = "start_processing failed";
        host::ProcessBlock block(2, kBlock, kGuardFrames);
        host::EventList flushIn;
        host::EventList flushOut;
        for (std::uint32_t seed = 1; !done && audioFault.empty(); ++seed) {
            Timeline chunk = randomPerformance(params, seed, kChunk, ValueChoice::InRange);
            for (std::int64_t position = 0; position < kChunk && audioFault.empty(); position += kBlock) {
                block.in.clear();
                block.out.clear();
                chunk.pushBlock(position, kBlock, block.in);
                block.output.fill(unwrittenMarker());
                if (block.run(plugin, kBlock) != CLAP_PROCESS_CONTINUE) audioFault = "process failed";
                else audioFault = outputFault(block.output, kBlock);
                audioFailed = !audioFault.empty();
                ++blocks;
            }
            flushIn.clear();
            flushIn.push(host::paramValueEvent(0, params[seed % params.size()].id, params[seed % params.size()].defaultValue));
            plugin.flush(flushIn, flushOut);
        }
        plugin.stopProcessing();
    });

    int loads = 0;
    for (int round = 0; round < 150 || blocks < 300; ++round) {
        const std::optional<std::string> saved = plugin.save();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(std::count(saved->begin(), saved->end(), '\n'), 100);
        EXPECT_TRUE(plugin.load(states[round % states.size()]));
        ++loads;
        for (const ParamSummary& p : params) {
            const std::optional<double> value = plugin.value(p.id);
            ASSERT_TRUE(value.has_value());
            char text[64];
            EXPECT_TRUE(plugin.params()->value_to_text(&plugin.plugin(), p.id, *value, text, sizeof text));
        }
        if (audioFailed) break;
    }
    done = true;
    audio.join();
    EXPECT_EQ(audioFault, "");
    EXPECT_EQ(instance.host->rescanCalls(), loads);
    EXPECT_EQ(instance.host->offMainThreadCalls(), 0);
}

}  // namespace
}  // namespace korvane::conformance
