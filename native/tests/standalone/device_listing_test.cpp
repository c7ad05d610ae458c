// The device listing's text, exactly as people and support requests read it.

#include <gtest/gtest.h>

#include <cstdio>

#include "fakes/standalone_world.h"
#include "standalone/device_listing.h"

namespace korvane::testing {
namespace {

// Checks the text listAudioDevices prints by running it on fake audio and MIDI worlds and
// comparing the whole output with a literal. listingOf lets the listing write to a temporary file,
// reads that file back and returns its text, or a marker when the call answers false. One test
// fills the worlds with devices and ports that differ in their optional details; the other varies
// the arguments and takes the MIDI factory away. The worlds have to be filled before listingOf is
// called, since the listing is made within that call.
std::string listingOf(const standalone::StandalonePlatform& platform, std::vector<std::string> arguments) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    const bool listed = standalone::listAudioDevices(arguments, platform, file);
    std::string text;
    std::rewind(file);
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
    std::fclose(file);
    // The marker keeps a refusal apart from a listing that succeeded without printing anything.
    return listed ? text : "(not listed)";
}

TEST(DeviceListing, ListsEveryApiDeviceAndPort) {
    StandaloneWorld world;
    standalone::AudioDeviceInfo headset = outputDevice("{out.1}", "Headset", 2);
    headset.isBluetooth = true;
    // Replaces the three rates set by outputDevice; the microphone keeps them, which is why its
    // expected line still shows 96000.
    headset.sampleRates = {44100, 48000};
    headset.currentRate = 44100;
    headset.minBufferFrames = 16;
    headset.maxBufferFrames = 4096;
    standalone::AudioDeviceInfo mic = inputDevice("{in.1}", "Microphone", 2);
    mic.legacyName = "Mic (old)";
    // One name for two channels: the second gets a numbered name, so the expected line reads Left,
    // Input 2.
    mic.inputChannelNames = {"Left"};
    mic.isMicrophone = true;
    mic.rateSettable = false;
    mic.clockDomain = 3;
    world.audio.devices = {headset, mic};
    world.audio.defaultOutputId = "{out.1}";
    world.audio.defaultInputId = "{in.1}";
    FakeAudioWorld silent;
    silent.apiId = "quiet";
    silent.apiName = "Quiet Audio";
    world.platform.audioApis.push_back(silent.entry());
    // The availability check answers false and there is no factory, so only the heading line can
    // be expected for this API.
    world.platform.audioApis.push_back({"off", "Unavailable", [] { return false; }, nullptr});
    // Equal names show the numbering: ids count from 1, legacy names from 0, and only the second
    // display name gets a suffix.
    world.midi.inputNames = {"USB MIDI", "USB MIDI"};
    world.midi.outputNames = {"Synth"};

    EXPECT_EQ(listingOf(world.platform, {"Korvane.exe", "--list-audio-devices"}),
              "audio api fake (Fake Audio), the default\n"
              "  \"Headset\"\n"
              "    id: {out.1}\n"
              "    legacy name: Headset\n"
              "    inputs: 0\n"
              "    outputs: 2 - Output 1, Output 2\n"
              "    rates: 44100, 48000 (now 44100)\n"
              "    buffer: 16 to 4096 frames\n"
              "    clock domain: 0\n"
              "    default output, bluetooth\n"
              "  \"Microphone\"\n"
              "    id: {in.1}\n"
              "    legacy name: Mic (old)\n"
              "    inputs: 2 - Left, Input 2\n"
              "    outputs: 0\n"
              "    rates: 44100, 48000, 96000 (now 48000)\n"
              "    buffer: 16 to 4096 frames\n"
              "    clock domain: 3\n"
              "    default input, microphone, rate not settable\n"
              "audio api quiet (Quiet Audio)\n"
              "audio api off (Unavailable)\n"
              "midi api fake-midi\n"
              "  input \"USB MIDI\"\n"
              "    id: USB MIDI#1\n"
              "    legacy name: USB MIDI 0\n"
              "  input \"USB MIDI (2)\"\n"
              "    id: USB MIDI#2\n"
              "    legacy name: USB MIDI 1\n"
              "  output \"Synth\"\n"
              "    id: Synth#1\n"
              "    legacy name: Synth 0\n");
    EXPECT_EQ(world.audio.live, nullptr) << "each backend is gone after its part";
}

TEST(DeviceListing, OnlyWithTheExactOptionAfterTheProgramPath) {
    StandaloneWorld world;
    EXPECT_EQ(listingOf(world.platform, {"Korvane.exe"}), "(not listed)");
    // The first argument is taken as the program path, so the option does not count there.
    EXPECT_EQ(listingOf(world.platform, {"--list-audio-devices"}), "(not listed)");
    EXPECT_EQ(listingOf(world.platform, {"Korvane.exe", "--list-audio-devices=1", "--List-Audio-Devices"}),
              "(not listed)");
    world.platform.createMidiBackend = nullptr;
    // The option is also found behind another argument, and without a MIDI factory no midi heading
    // follows.
    EXPECT_EQ(listingOf(world.platform, {"Korvane.exe", "x", "--list-audio-devices"}),
              "audio api fake (Fake Audio), the default\n");
}

}  // namespace
}  // namespace korvane::testing
