// The host's threads together: an audio thread running device periods, MIDI threads feeding
// input, the MIDI output thread sending the plug-in's notes, and the main thread activating,
// restarting and halting the plug-in meanwhile. Run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fakes/standalone_world.h"

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;

// The fixture is not used here, so the configuration is reset by hand. The test passes if nothing
// crashes, hangs or races; its one check on results is the number of MIDI messages at the end.
TEST(StandaloneConcurrency, AudioMidiAndMainThreadsTogether) {
    fakePluginConfig() = {};
    // A recording process call would grow the record's vectors on the audio thread. The quiet one
    // leaves them alone and still sends notes, which keeps the output thread busy.
    fakePluginConfig().quiet = true;
    fakePluginConfig().noteOutputDialects = CLAP_NOTE_DIALECT_MIDI;
    StandaloneWorld world;
    world.audio.devices = {outputDevice("speakers", "Speakers")};
    world.midi.outputNames = {"Out"};
    // The world's devices, but the system clock: real threads answer the host's waits here, so
    // those must take real time.
    standalone::StandalonePlatform platform{world.platform.audioApis, world.platform.createMidiBackend,
                                            standalone::systemClock(), world.fileSystem, {}};
    auto host = std::make_unique<standalone::StandaloneHost>(platform);
    const auto& factory = *static_cast<const clap_plugin_factory_t*>(fakePluginEntry().get_factory(CLAP_PLUGIN_FACTORY_ID));
    std::shared_ptr<standalone::Plugin> plugin = standalone::Plugin::create(factory, "test.fake-plugin", *host, {});
    ASSERT_TRUE(plugin);
    host->adoptPlugin(plugin);
    host->selection().bufferSize = 64;
    ASSERT_TRUE(host->openAudio("", 1, false, "speakers", 2, true, 48000));
    host->openMidiOutputs({"Out"});

    std::atomic<bool> stop = false;
    std::atomic<int> periods = 0;
    std::thread audio([&] {
        std::vector<float> left(64), right(64);
        float* outputs[] = {left.data(), right.data()};
        while (!stop) {
            // Called directly, in place of a device, with the 64 frames chosen above.
            host->processAudio(nullptr, 0, outputs, 2, 64);
            ++periods;
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> senders;
    for (std::uint8_t channel = 0; channel < 3; ++channel)
        senders.emplace_back([&, channel] {
            std::vector<std::uint8_t> sysEx = {0xF0, channel, 0xF7};
            for (std::uint8_t i = 0; !stop; ++i) {
                const std::uint8_t note[3] = {std::uint8_t(0x90 | channel), std::uint8_t(i & 0x7F), 1};
                host->onMidiInput(note, 3);
                host->onMidiInput(sysEx.data(), sysEx.size());
                std::this_thread::sleep_for(50us);
            }
        });
    for (int round = 0; round < 200; ++round) {
        // Fifty turns of each action. The restart is only requested here and is left to the
        // service call below. Return values are ignored.
        switch (round % 4) {
            case 0: plugin->clapHost().request_restart(&plugin->clapHost()); break;
            case 1: host->deactivatePlugin(); break;
            case 2: host->activatePlugin(48000, 1, 128); break;
            case 3: host->haltProcessing(); break;
        }
        host->serviceMainThread();
        std::this_thread::sleep_for(200us);
    }
    // The last round, 199, was a halt, so the plug-in is activated again; the next hundred periods
    // then give it time to send notes.
    host->activatePlugin(48000, 1, 128);
    const int before = periods;
    while (periods < before + 100) std::this_thread::yield();
    // The threads use the host by reference, so they are joined before it goes.
    stop = true;
    audio.join();
    for (std::thread& sender : senders) sender.join();
    world.audio.live->stopStream();
    host->stopMidi();
    // stopMidi adds 16 messages, one for each channel, so more than 16 means that at least one
    // note went out.
    EXPECT_GT(world.midi.sent().size(), 16u) << "notes went out, then all notes off";
    plugin.reset();
    host.reset();
}

}  // namespace
}  // namespace korvane::testing
