// The audio callback allocates nothing: with Korvane playing MIDI from a MIDI thread, and with
// a plug-in whose notes go out through the MIDI output ring, while the main thread services
// the plug-in's restarts and reads and writes its state.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "alloc_counter.h"
#include "fakes/standalone_world.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kFrames = 256;
constexpr int kSoundingBlocks = 3000;

class CallbackAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakePluginConfig() = {};
        world.audio.devices = {outputDevice("speakers", "Speakers")};
        world.midi.outputNames = {"Out"};
    }

    void createHost(const clap_plugin_entry_t& entry, const char* id) {
        host = std::make_unique<standalone::StandaloneHost>(platform);
        const auto& factory = *static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
        plugin = standalone::Plugin::create(factory, id, *host, {});
        ASSERT_TRUE(plugin);
        host->adoptPlugin(plugin);
        host->selection().bufferSize = int(kFrames);
        ASSERT_TRUE(host->openAudio("", 1, false, "speakers", 2, true, 48000));
    }

    // Device periods on an audio thread of the test's own, with buffers made before, until
    // the plug-in has sounded in enough of them; meanwhile a MIDI thread plays and the main
    // thread restarts the plug-in now and then and saves and loads its state. Answers the
    // audio thread's allocations.
    std::uint64_t play() {
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[] = {left.data(), right.data()};
        std::atomic<bool> stop = false;
        std::atomic<int> sounding = 0;
        std::uint64_t allocations = 0;
        std::thread audio([&] {
            host->processAudio(nullptr, 0, outputs, 2, kFrames);  // the first, with every value
            AllocationScope scope;
            while (!stop) {
                host->processAudio(nullptr, 0, outputs, 2, kFrames);
                if (left[0] != 0.0f || left[kFrames - 1] != 0.0f) ++sounding;
                std::this_thread::yield();
            }
            allocations = scope.count();
        });
        std::uint64_t midiAllocations = 0;
        std::thread midi([&] {
            std::vector<std::uint8_t> sysEx(300, 0x10);
            sysEx.front() = 0xF0;
            sysEx.back() = 0xF7;
            AllocationScope scope;
            for (int i = 0; !stop; ++i) {
                const std::uint8_t note[3] = {std::uint8_t(i % 2 == 0 ? 0x90 : 0x80), std::uint8_t(36 + i % 48), 100};
                host->onMidiInput(note, 3);
                if (i % 50 == 0) host->onMidiInput(sysEx.data(), sysEx.size());
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            midiAllocations = scope.count();
        });
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; sounding < kSoundingBlocks && std::chrono::steady_clock::now() - start < 30s; ++round) {
            if (round % 20 == 19) plugin->clapHost().request_restart(&plugin->clapHost());
            host->serviceMainThread();
            if (plugin->extensions().state != nullptr && round % 5 == 0) {
                host->saveStateFile("/", "state.rigwell");
                host->loadStateFile("/", "state.rigwell");
            }
            std::this_thread::sleep_for(1ms);
        }
        stop = true;
        audio.join();
        midi.join();
        EXPECT_GE(sounding, kSoundingBlocks) << "the plug-in played between the restarts";
        EXPECT_EQ(midiAllocations, 0u) << "the MIDI thread's push allocates nothing either";
        // The test's audio thread stops calling; so does the stream.
        world.audio.live->stopStream();
        return allocations;
    }

    StandaloneWorld world;
    standalone::StandalonePlatform platform{world.platform.audioApis, world.platform.createMidiBackend,
                                            standalone::systemClock(), world.fileSystem, {}};
    std::unique_ptr<standalone::StandaloneHost> host;
    std::shared_ptr<standalone::Plugin> plugin;
};

TEST_F(CallbackAllocationTest, NoneWithKorvanePlayingMidi) {
    createHost(clap_entry, "co.tessaline.korvane");
    EXPECT_EQ(play(), 0u);
}

TEST_F(CallbackAllocationTest, NoneWhileNotesGoOutToMidi) {
    fakePluginConfig().quiet = true;
    fakePluginConfig().noteOutputDialects = CLAP_NOTE_DIALECT_MIDI;
    createHost(fakePluginEntry(), "test.fake-plugin");
    host->openMidiOutputs({"Out"});
    ASSERT_EQ(host->openMidiOutputIds().size(), 1u);
    EXPECT_EQ(play(), 0u);
    host->stopMidi();
    EXPECT_GT(world.midi.sent().size(), 16u) << "notes went out, then all notes off";
}

}  // namespace
}  // namespace korvane::testing
