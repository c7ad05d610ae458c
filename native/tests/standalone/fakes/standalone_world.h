#pragma once

// Everything a standalone host needs, faked: a clock, a file system, an audio API and MIDI
// ports the test drives, and the debugger output collected as lines. The host tests make a
// host on it with the fake plug-in.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_audio_backend.h"
#include "fake_clock.h"
#include "fake_file_system.h"
#include "fake_midi_backend.h"
#include "fake_plugin.h"
#include "standalone/platform.h"
#include "standalone/standalone_host.h"

namespace korvane::testing {

struct StandaloneWorld {
    StandaloneWorld();

    std::vector<std::string> debugOutput() const;

    FakeClock clock;
    FakeFileSystem fileSystem;
    FakeAudioWorld audio;
    FakeMidiWorld midi;
    standalone::StandalonePlatform platform;

private:
    mutable std::mutex debugLock_;
    std::vector<std::string> debug_;
};

// A host with the fake plug-in in it, on a fresh world with one stereo output ("speakers", the
// default) and one microphone ("mic", the default input).
class StandaloneHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the host and the plug-in from fakePluginConfig() as it stands.
    void createHost();
    // Opens the default output at 48 kHz with 256 frames; the plug-in is then running.
    void openSpeakers();
    FakeAudioBackend& backend() { return *world.audio.live; }
    FakeMidiBackend& midiPorts() { return *world.midi.live; }
    // The service tick after moving the fake clock on.
    void tick(std::chrono::milliseconds elapsed = std::chrono::milliseconds(8));

    StandaloneWorld world;
    std::unique_ptr<standalone::StandaloneHost> host;
    std::shared_ptr<standalone::Plugin> plugin;
};

}  // namespace korvane::testing
