// The main thread saves and loads state, loads factory presets, and reads and converts values
// while the audio thread processes, flushes between blocks and sends parameter events of its
// own; indexers crawl the preset provider on threads of their own. Run under ThreadSanitizer
// (the native-tsan preset) this must report nothing; in every build the audio stays clean and
// every saved state is whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "conformance.h"
#include "host/preset_discovery.h"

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

constexpr std::uint32_t kBlock = 256;

// The host's audio thread: plays seeded random performances through the active plug-in block
// after block, with a flush between performances, until stopped.
class AudioThread {
public:
    AudioThread(host::HostedPlugin& plugin, const std::vector<ParamSummary>& params)
        : plugin_(plugin), params_(params), thread_([this] { run(); }) {}
    ~AudioThread() { stop(); }

    int blocks() const { return blocks_; }
    bool failed() const { return failed_; }
    // Joins the thread. The first fault, empty when every block was clean.
    std::string stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return fault_;
    }

private:
    void run() {
        constexpr std::int64_t kChunk = 24000;
        if (!plugin_.startProcessing()) fault_ = "start_processing failed";
        host::ProcessBlock block(2, kBlock, kGuardFrames);
        host::EventList flushIn;
        host::EventList flushOut;
        for (std::uint32_t seed = 1; !done_ && fault_.empty(); ++seed) {
            Timeline chunk = randomPerformance(params_, seed, kChunk, ValueChoice::InRange);
            for (std::int64_t position = 0; position < kChunk && fault_.empty(); position += kBlock) {
                block.in.clear();
                block.out.clear();
                chunk.pushBlock(position, kBlock, block.in);
                block.output.fill(unwrittenMarker());
                if (block.run(plugin_, kBlock) != CLAP_PROCESS_CONTINUE) fault_ = "process failed";
                else fault_ = outputFault(block.output, kBlock);
                failed_ = !fault_.empty();
                ++blocks_;
            }
            const ParamSummary& p = params_[seed % params_.size()];
            flushIn.clear();
            flushIn.push(host::paramValueEvent(0, p.id, p.defaultValue));
            plugin_.flush(flushIn, flushOut);
        }
        plugin_.stopProcessing();
    }

    host::HostedPlugin& plugin_;
    const std::vector<ParamSummary>& params_;
    std::atomic<bool> done_{false};
    std::atomic<int> blocks_{0};
    std::atomic<bool> failed_{false};
    std::string fault_;  // read only after the join
    std::thread thread_;
};

void expectValuesReadable(const host::HostedPlugin& plugin, const std::vector<ParamSummary>& params) {
    for (const ParamSummary& p : params) {
        const std::optional<double> value = plugin.value(p.id);
        ASSERT_TRUE(value.has_value());
        char text[64];
        EXPECT_TRUE(plugin.params()->value_to_text(&plugin.plugin(), p.id, *value, text, sizeof text));
    }
}

TEST(Concurrency, MainThreadStateWorkWhileTheAudioThreadProcesses) {
    const std::vector<std::string> states = randomStates(6);
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    const std::vector<ParamSummary> params = reportedParams(plugin);
    ASSERT_TRUE(plugin.activate(48000.0, 1, kBlock));
    AudioThread audio(plugin, params);

    int loads = 0;
    for (int round = 0; round < 150 || audio.blocks() < 300; ++round) {
        const std::optional<std::string> saved = plugin.save();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(std::count(saved->begin(), saved->end(), '\n'), 100);
        EXPECT_TRUE(plugin.load(states[round % states.size()]));
        ++loads;
        expectValuesReadable(plugin, params);
        if (audio.failed()) break;
    }
    EXPECT_EQ(audio.stop(), "");
    EXPECT_EQ(instance.host->rescanCalls(), loads);
    EXPECT_EQ(instance.host->offMainThreadCalls(), 0);
}

// A host's preset browser loads factory presets, one after another, while the song plays.
TEST(Concurrency, PresetLoadsWhileTheAudioThreadProcesses) {
    const std::vector<host::FoundPreset> presets = host::discoverPresets(module().entry(), kPluginId);
    ASSERT_FALSE(presets.empty());
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    const std::vector<ParamSummary> params = reportedParams(plugin);
    ASSERT_TRUE(plugin.activate(48000.0, 1, kBlock));
    AudioThread audio(plugin, params);

    int loads = 0;
    for (std::size_t round = 0; round < 3 * presets.size() || audio.blocks() < 300; ++round) {
        const host::FoundPreset& found = presets[round % presets.size()];
        EXPECT_TRUE(plugin.loadPreset(found.location.kind, nullptr, found.preset.loadKey->c_str()));
        ++loads;
        expectValuesReadable(plugin, params);
        if (audio.failed()) break;
    }
    EXPECT_EQ(audio.stop(), "");
    EXPECT_EQ(instance.host->rescanCalls(), loads);
    EXPECT_EQ(int(instance.host->presetsLoaded().size()), loads);
    EXPECT_EQ(instance.host->offMainThreadCalls(), 0);
}

// Indexers crawl on threads of their own, each with its own provider, while the main thread
// makes, uses and destroys instances: nothing is shared between them.
TEST(Concurrency, ProvidersCrawlOnTheirOwnThreadsBesideInstances) {
    const clap_preset_discovery_factory* factory = host::presetDiscoveryFactory(module().entry());
    ASSERT_NE(factory, nullptr);
    const std::string providerId = factory->get_descriptor(factory, 0)->id;
    const std::vector<host::FoundPreset> reference = host::discoverPresets(module().entry(), kPluginId);

    std::atomic<int> crawls{0};
    std::atomic<bool> done{false};
    auto indexer = [&](std::vector<std::string>& faults) {
        for (int round = 0; round < 40 || (!done && round < 4000); ++round) {
            host::PresetProvider provider(*factory, providerId.c_str());
            if (!provider.init() || provider.locations().size() != 1) {
                faults.push_back("init or its location failed");
                return;
            }
            const host::PresetMetadata metadata = provider.metadata(provider.locations()[0].kind, nullptr);
            if (!metadata.succeeded || metadata.presets.size() != reference.size() || !metadata.misuse.empty())
                faults.push_back("crawl " + std::to_string(round) + " differs");
            for (std::size_t i = 0; i < metadata.presets.size() && i < reference.size(); ++i)
                if (metadata.presets[i].name != reference[i].preset.name ||
                    metadata.presets[i].features != reference[i].preset.features)
                    faults.push_back("preset " + std::to_string(i) + " differs");
            ++crawls;
        }
    };
    std::vector<std::string> faultsA;
    std::vector<std::string> faultsB;
    std::thread a(indexer, std::ref(faultsA));
    std::thread b(indexer, std::ref(faultsB));
    for (int round = 0; round < 30 || crawls < 80; ++round) {
        Instance instance;
        const host::FoundPreset& found = reference[std::size_t(round) % reference.size()];
        EXPECT_TRUE(instance.plugin->loadPreset(found.location.kind, nullptr, found.preset.loadKey->c_str()));
    }
    done = true;
    a.join();
    b.join();
    EXPECT_EQ(faultsA, std::vector<std::string>{});
    EXPECT_EQ(faultsB, std::vector<std::string>{});
}

}  // namespace
}  // namespace korvane::conformance
