// The standalone host on the Windows backends, each over its stand-in (Core Audio, the WinMM
// driver) and with the host tests' fake plug-in: MIDI received through the WinMM callback
// reaches the plug-in as events of the next WASAPI block, and the notes the plug-in plays
// leave through the WinMM output, ended by All Notes Off when MIDI stops.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_core_audio.h"
#include "fake_winmm.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_plugin.h"
#include "standalone/standalone_host.h"
#include "standalone/win32/wasapi_backend.h"
#include "standalone/win32/winmm_midi_backend.h"

namespace korvane::standalone {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Runs one pass in real time through a host built on both backends, then checks each end of it.
// The fakes are declared before the platform and the host because the factory lambdas capture them
// by reference, so they must outlive both. The plug-in is adopted and the MIDI ports are opened
// before audio starts, and input is injected only once the stream is open. What the plug-in saw
// and what the driver was sent are read after audio and MIDI have both been stopped.
TEST(HostOnWindowsBackends, MidiInComesToThePluginAndItsNotesGoOut) {
    korvane::testing::fakePluginConfig() = {};
    korvane::testing::fakePluginConfig().noteOutputDialects = CLAP_NOTE_DIALECT_MIDI;
    // Channel 2, key 64 at velocity 1.0 must leave as the MIDI bytes 0x92, 64, 127 checked at the
    // end.
    korvane::testing::fakePluginOutputNotes() = {
        {{sizeof(clap_event_note_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0}, -1, 0, 2,
         64, 1.0}};

    testing::FakeCoreAudio audio;
    testing::FakeEndpointSpec speakers;
    speakers.id = L"{speakers}";
    speakers.name = L"Speakers";
    audio.addEndpoint(speakers);
    audio.setDefault(eRender, speakers.id);
    testing::FakeWinMm driver;
    driver.inputs = {{L"Keys"}};
    driver.outputs = {{L"Synth"}};
    korvane::testing::FakeFileSystem files;
    StandalonePlatform platform{
        {{"wasapi", "WASAPI", nullptr,
          [&audio] {
              return std::make_unique<win32::WasapiBackend>(
                  korvane::win32::ComPtr<IMMDeviceEnumerator>::attach(audio.enumerator()));
          }}},
        [&driver] { return std::make_unique<win32::WinMmMidiBackend>(driver.api()); },
        systemClock(),
        files,
        [](const std::string&) {}};

    StandaloneHost host(platform);
    const auto& factory = *static_cast<const clap_plugin_factory_t*>(
        korvane::testing::fakePluginEntry().get_factory(CLAP_PLUGIN_FACTORY_ID));
    std::shared_ptr<Plugin> plugin = Plugin::create(
        factory, korvane::testing::fakePluginConfig().id.c_str(), host, platform.debugOutput);
    ASSERT_TRUE(plugin);
    host.adoptPlugin(plugin);
    host.openMidiInputs({}, true);
    host.openMidiOutputs({"Synth"});
    ASSERT_EQ(host.openMidiInputIds(), std::vector<std::string>{"Keys#1"});
    ASSERT_EQ(host.openMidiOutputIds(), std::vector<std::string>{"Synth#1"});
    host.selection().bufferSize = 480;
    ASSERT_TRUE(host.openAudio("", 2, false, "{speakers}", 2, true, 48000)) << host.lastError();

    // The status byte is the lowest one, so 0x00643C90 unpacks to 0x90, 0x3C, 0x64.
    driver.receiveShort(0, 0x00643C90);
    // One SysEx message split over two driver buffers: only the second ends in 0xF7, and the
    // plug-in must still see a single event of five bytes.
    ASSERT_TRUE(driver.receiveLong(0, {0xF0, 0x7D, 0x01}));
    ASSERT_TRUE(driver.receiveLong(0, {0x02, 0xF7}));
    // Real time has to pass for blocks to be processed; 480 frames at 48000 Hz is 10 ms a block.
    std::this_thread::sleep_for(300ms);
    host.stopAudioStream();
    host.stopMidi();

    std::vector<korvane::testing::SeenEvent> events;
    for (const korvane::testing::SeenBlock& block : korvane::testing::fakePluginRecord().blocks)
        events.insert(events.end(), block.events.begin(), block.events.end());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, CLAP_EVENT_MIDI);
    EXPECT_EQ(events[0].bytes, (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(events[1].type, CLAP_EVENT_MIDI_SYSEX);
    EXPECT_EQ(events[1].bytes, (Bytes{0xF0, 0x7D, 0x01, 0x02, 0xF7}));

    const std::vector<testing::FakeWinMm::OutputEvent> sent = driver.sent();
    // One note from the plug-in, then one All Notes Off (controller 123) for each of the 16
    // channels, in channel order. The fourth byte is the unused top byte of the packed message.
    ASSERT_EQ(sent.size(), 1u + 16u);
    EXPECT_EQ(sent[0].bytes, (Bytes{0x92, 64, 127, 0}));
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        EXPECT_EQ(sent[1 + channel].bytes, (Bytes{std::uint8_t(0xB0 | channel), 123, 0, 0}));
}

}  // namespace
}  // namespace korvane::standalone
