/*
 * Wires the fakes into one platform and puts a host with the fake plug-in on it, so that the test
 * itself decides when a device period or a service tick happens. A test changes the plug-in's
 * configuration and the world's devices after SetUp, then calls createHost, then openSpeakers,
 * which needs the host. TearDown takes the host apart before the world it refers to goes.
 */
#include "standalone_world.h"

namespace korvane::testing {

// The platform member is declared after the fakes it is built from, so they exist by now. The
// debug lock and lines are declared after it, so its text function may run only once construction
// is over.
StandaloneWorld::StandaloneWorld()
    : platform{{audio.entry()},
               [this] { return std::make_unique<FakeMidiBackend>(midi); },
               clock,
               fileSystem,
               [this](const std::string& text) {
                   const std::lock_guard lock(debugLock_);
                   debug_.push_back(text);
               }} {}

std::vector<std::string> StandaloneWorld::debugOutput() const {
    const std::lock_guard lock(debugLock_);
    return debug_;
}

void StandaloneHostTest::SetUp() {
    // These live outside the fixture and would carry over from the test before.
    fakePluginConfig() = {};
    fakePluginOutputNotes().clear();
    fakePluginPushResults().clear();
    standalone::AudioDeviceInfo speakers = outputDevice("speakers", "Speakers");
    speakers.isDefaultOutput = true;
    standalone::AudioDeviceInfo mic = inputDevice("mic", "Microphone", 1);
    mic.isDefaultInput = true;
    mic.isMicrophone = true;
    world.audio.devices = {speakers, mic};
    world.audio.defaultOutputId = "speakers";
    world.audio.defaultInputId = "mic";
    // A wait for the audio thread is answered by the next device period.
    world.clock.onSleep = [this] {
        // No backend is live until a device is opened; a sleep before that runs nothing.
        if (world.audio.live != nullptr) world.audio.live->runBlock();
    };
}

void StandaloneHostTest::TearDown() {
    // The sleep hook is cleared last, so a wait while these two go is still answered.
    plugin.reset();
    host.reset();
    world.clock.onSleep = {};
}

void StandaloneHostTest::createHost() {
    host = std::make_unique<standalone::StandaloneHost>(world.platform);
    const auto& factory = *static_cast<const clap_plugin_factory_t*>(
        fakePluginEntry().get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin = standalone::Plugin::create(factory, fakePluginConfig().id.c_str(), *host,
                                        world.platform.debugOutput);
    ASSERT_TRUE(plugin);
    host->adoptPlugin(plugin);
}

void StandaloneHostTest::openSpeakers() {
    // openAudio takes no buffer size, so it is set in the selection first.
    host->selection().bufferSize = 256;
    ASSERT_TRUE(host->openAudio("", 2, false, "speakers", 2, true, 48000)) << host->lastError();
}

void StandaloneHostTest::tick(std::chrono::milliseconds elapsed) {
    // The clock moves first, so the service call sees the new time.
    world.clock.advance(elapsed);
    host->serviceMainThread();
}

}  // namespace korvane::testing
