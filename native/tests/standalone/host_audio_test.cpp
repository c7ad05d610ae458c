// The audio callback: device channels onto the plug-in's main ports, MIDI from the input ring
// as the next block's events, SysEx within the block's buffer, and the plug-in's notes out to
// the MIDI output ports.

#include <gtest/gtest.h>

#include <thread>

#include "fakes/standalone_world.h"
#include "named_case.h"

namespace korvane::testing {
namespace {

using testing::operator<<;
using namespace std::chrono_literals;

struct MappingCase {
    const char* name;
    std::vector<std::uint32_t> outputPorts;
    int mainOutputPort;
    std::uint32_t deviceChannels;
    std::vector<float> expected;  // per device channel
};

class OutputMapping : public StandaloneHostTest, public ::testing::WithParamInterface<MappingCase> {};

// The device's channel count and the plug-in's ports are set before the host is made and the
// device opened, since both are read from then on. With no input port the fake adds nothing to its
// channel values, so each number heard names the port and channel it came from.
TEST_P(OutputMapping, DeviceChannelsGetTheMainOutputPort) {
    const MappingCase& c = GetParam();
    fakePluginConfig().outputPorts = c.outputPorts;
    fakePluginConfig().mainOutputPort = c.mainOutputPort;
    world.audio.devices[0].outputChannels = c.deviceChannels;
    createHost();
    ASSERT_TRUE(host->openAudio("", 1, false, "speakers", std::int32_t(c.deviceChannels), true, 48000));
    backend().runBlock();
    std::vector<float> heard;
    // The last sample of the block is taken, so a channel filled only at its start would not pass.
    for (const auto& channel : backend().output()) heard.push_back(channel.back());
    EXPECT_EQ(heard, c.expected);
}

// By the fake's 10 p + c + 1, port 0 sounds as 1 and 2 and port 1 as 11 and 12. A mono port goes
// to the first two device channels and no further: 1, 1, 0 on three channels. Device channels with
// no source must be written as zeros. A main port with zero channels stays silent; port 1 does not
// stand in for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputMapping,
    ::testing::Values(MappingCase{"StereoOnStereo", {2}, 0, 2, {1, 2}},
                      MappingCase{"StereoOnFourChannelsZeroesTheRest", {2}, 0, 4, {1, 2, 0, 0}},
                      MappingCase{"MonoOnBothFirstChannels", {1}, 0, 3, {1, 1, 0}},
                      MappingCase{"MonoOnAMonoDevice", {1}, 0, 1, {1}},
                      MappingCase{"TheFlaggedMainPort", {2, 2}, 1, 2, {11, 12}},
                      MappingCase{"PortZeroWhenNoneIsFlaggedMain", {2, 2}, -1, 2, {1, 2}},
                      MappingCase{"AMainPortWithoutChannelsIsSilent", {0, 2}, 0, 2, {0, 0}},
                      MappingCase{"NoOutputPortIsSilent", {}, 0, 2, {0, 0}}));

// One microphone channel feeds a stereo input port, so both plug-in channels must carry 0.25.
TEST_F(StandaloneHostTest, DeviceInputRepeatsItsLastChannelAndCanBeMuted) {
    fakePluginConfig().inputPorts = {2};
    world.audio.devices[1].inputChannels = 1;
    createHost();
    ASSERT_TRUE(host->openAudio("mic", 1, true, "speakers", 2, true, 48000));
    backend().runBlock(0.25f);
    EXPECT_EQ(fakePluginRecord().blocks.back().firstInputSamples, (std::vector<float>{0.25f, 0.25f}));
    // Channel 0 of port 0 writes 1, and the fake adds the first input sample: 1 + 0.25.
    EXPECT_EQ(backend().output()[0].back(), 1.25f);
    const auto* features = static_cast<const rigwell_host_standalone_features_t*>(
        fakePluginRecord().host->get_extension(fakePluginRecord().host, RIGWELL_EXT_STANDALONE_FEATURES));
    // The mute is set through the host's own table, as a plug-in would do it. The device still
    // delivers 0.25, but the plug-in gets zeros on both channels.
    features->set_input_muted(fakePluginRecord().host, true);
    backend().runBlock(0.25f);
    EXPECT_EQ(fakePluginRecord().blocks.back().firstInputSamples, (std::vector<float>{0.0f, 0.0f}));
}

// Steady time is the number of frames before the block: 0 for the first, 256 for the second. It
// follows the frames delivered, not the number of blocks, and a period shorter than the buffer
// size passes on its own length.
TEST_F(StandaloneHostTest, EachBlockHasNoTransportAndCountsFrames) {
    createHost();
    openSpeakers();
    backend().runBlock(256, 0.0f);
    backend().runBlock(100, 0.0f);
    const auto& blocks = fakePluginRecord().blocks;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].steadyTime, 256);
    EXPECT_EQ(blocks[1].frames, 100u);
    EXPECT_FALSE(blocks[1].transport);
}

TEST_F(StandaloneHostTest, WhileNotRunningTheCallbackIsSilentAndAcknowledges) {
    createHost();
    openSpeakers();
    world.clock.onSleep = {};  // nobody answers the halt but the test
    // The halt reports failure because no callback acknowledged it, yet the request stands: the
    // next period is silent and does not call the plug-in. That period is the acknowledgement, so
    // the second halt succeeds at once.
    EXPECT_FALSE(host->haltProcessing()) << "no device period came";
    backend().runBlock();
    EXPECT_EQ(backend().output()[0].back(), 0.0f);
    EXPECT_TRUE(fakePluginRecord().blocks.empty());
    EXPECT_TRUE(host->haltProcessing());
}

// The two malformed or unwanted messages are sent after three good ones, so the count of three
// shows that neither got through. The extra block at the end shows that events are taken out of
// the ring once and not repeated.
TEST_F(StandaloneHostTest, MidiReceivedDuringABlockReachesTheNextAtTimeZero) {
    createHost();
    openSpeakers();
    host->openMidiInputs({}, true);
    backend().runBlock();
    for (std::uint8_t key : {60, 64, 67}) midiPorts().receive({0x90, key, 100});
    midiPorts().receive({0xFE});              // Active Sensing
    midiPorts().receive({0x90, 60, 100, 0});  // four bytes, not SysEx
    backend().runBlock();
    const SeenBlock& block = fakePluginRecord().blocks.back();
    ASSERT_EQ(block.events.size(), 3u);
    const std::uint8_t keys[] = {60, 64, 67};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(block.events[i].type, CLAP_EVENT_MIDI);
        EXPECT_EQ(block.events[i].time, 0u);
        EXPECT_EQ(block.events[i].bytes, (std::vector<std::uint8_t>{0x90, keys[i], 100}));
    }
    backend().runBlock();
    EXPECT_TRUE(fakePluginRecord().blocks.back().events.empty());
}

// 300 controllers and 2 SysEx messages make 302 events. The first block takes 256 and the second
// the other 46, in the order received. The payload is 300 x 3 + 2 x 30,000 = 60,900 bytes, under
// the ring's 65,536, so only the event slots hold anything back.
TEST_F(StandaloneHostTest, EventsBeyondTheSlotsWaitForTheNextBlock) {
    createHost();
    openSpeakers();
    host->openMidiInputs({}, true);
    for (int i = 0; i < 300; ++i) midiPorts().receive({0xB0, std::uint8_t(i % 128), 1});
    std::vector<std::uint8_t> sysEx(30000, 0x11);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;
    midiPorts().receive(sysEx);
    // The second message differs in one byte, so the two can be told apart on arrival.
    sysEx[1] = 0x12;
    midiPorts().receive(sysEx);
    backend().runBlock();
    EXPECT_EQ(fakePluginRecord().blocks.back().events.size(), 256u);
    backend().runBlock();
    const auto& events = fakePluginRecord().blocks.back().events;
    ASSERT_EQ(events.size(), 46u);
    // The second block starts at controller 256, so index 43 is number 299, the last one; 299 %
    // 128 is 43. The SysEx messages follow at 44 and 45.
    EXPECT_EQ(events[43].bytes, (std::vector<std::uint8_t>{0xB0, 299 % 128, 1}));
    EXPECT_EQ(events[44].type, CLAP_EVENT_MIDI_SYSEX);
    EXPECT_EQ(events[44].bytes[1], 0x11);
    EXPECT_EQ(events[45].bytes, sysEx);
    backend().runBlock();
    EXPECT_TRUE(fakePluginRecord().blocks.back().events.empty());
}

// The SysEx message is left out for this CLAP-only note port, while the note-off sent after it
// still arrives, as a raw MIDI event.
TEST_F(StandaloneHostTest, SysExOnlyForAPluginThatTakesMidi) {
    fakePluginConfig().noteInputDialects = CLAP_NOTE_DIALECT_CLAP;
    createHost();
    openSpeakers();
    host->onMidiInput(std::vector<std::uint8_t>{0xF0, 1, 2, 0xF7}.data(), 4);
    host->onMidiInput(std::vector<std::uint8_t>{0x80, 60, 0}.data(), 3);
    backend().runBlock();
    ASSERT_EQ(fakePluginRecord().blocks.back().events.size(), 1u);
    EXPECT_EQ(fakePluginRecord().blocks.back().events[0].type, CLAP_EVENT_MIDI);
}

// No block runs while the messages are sent, so nothing leaves the ring. Six take 60,024 bytes and
// a seventh would need 70,028, so the last two are refused whole and counted.
TEST_F(StandaloneHostTest, AFullInputRingDropsWholeMessagesAndCountsThem) {
    createHost();
    openSpeakers();
    std::vector<std::uint8_t> sysEx(10000, 0x22);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;
    int accepted = 0;
    for (int i = 0; i < 8; ++i) {
        sysEx[1] = std::uint8_t(i);
        const std::uint32_t before = host->droppedMidiInputMessages();
        host->onMidiInput(sysEx.data(), sysEx.size());
        if (host->droppedMidiInputMessages() == before) ++accepted;
    }
    EXPECT_EQ(accepted, 6) << "six of 10,004 bytes fit in 65,536";
    EXPECT_EQ(host->droppedMidiInputMessages(), 2u);
    backend().runBlock();
    const auto& events = fakePluginRecord().blocks.back().events;
    ASSERT_EQ(events.size(), 6u);
    // Byte 1 is the message's number, so this checks that the first six were kept, uncut and in
    // order. It also shows that a single block can carry 60,000 bytes of SysEx.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(events[i].bytes.size(), 10000u);
        EXPECT_EQ(events[i].bytes[1], std::uint8_t(i));
    }
}

// Four threads with 50 notes each make 200 events, below the 256 slots, so one block takes them
// all. The key serves as a sequence number for its channel: order holds within a thread, not
// between threads.
TEST_F(StandaloneHostTest, MidiFromSeveralThreadsArrivesWhole) {
    createHost();
    openSpeakers();
    std::vector<std::thread> senders;
    for (std::uint8_t channel = 0; channel < 4; ++channel)
        senders.emplace_back([&, channel] {
            for (std::uint8_t key = 0; key < 50; ++key) {
                const std::uint8_t bytes[3] = {std::uint8_t(0x90 | channel), key, 100};
                host->onMidiInput(bytes, 3);
            }
        });
    for (std::thread& sender : senders) sender.join();
    backend().runBlock();
    const auto& events = fakePluginRecord().blocks.back().events;
    ASSERT_EQ(events.size(), 200u);
    std::array<int, 4> next{};
    for (const SeenEvent& event : events) {
        const int channel = event.bytes[0] & 0x0F;
        EXPECT_EQ(event.bytes[1], next[channel]++) << "each thread's messages stay in order";
    }
}

// The output thread sends in its own time, so this polls for about five seconds at most. On a
// timeout it returns what there is, and the caller's comparison then shows what is missing.
std::vector<std::vector<std::uint8_t>> waitForSends(const FakeMidiWorld& midi, std::size_t count) {
    for (int i = 0; i < 5000 && midi.sent().size() < count; ++i) std::this_thread::sleep_for(1ms);
    return midi.sent();
}

// Time 0 in the header, then note id -1 for unspecified and port 0.
clap_event_note_t note(std::uint16_t type, std::int16_t channel, std::int16_t key, double velocity) {
    return {{sizeof(clap_event_note_t), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0}, -1, 0, channel, key, velocity};
}

TEST_F(StandaloneHostTest, ThePluginsNotesReachTheMidiOutputs) {
    fakePluginConfig().noteOutputDialects = CLAP_NOTE_DIALECT_CLAP;
    world.midi.outputNames = {"Synth Module"};
    createHost();
    openSpeakers();
    backend().runBlock();
    fakePluginOutputNotes() = {note(CLAP_EVENT_NOTE_ON, 0, 60, 1.0)};
    backend().runBlock();
    EXPECT_TRUE(fakePluginPushResults().back()) << "accepted, and dropped while no output is open";

    host->openMidiOutputs({"Synth Module"});
    ASSERT_EQ(host->openMidiOutputIds(), (std::vector<std::string>{"Synth Module#1"}));
    // Velocity 1.0 becomes 127. A note-on at 0.0 becomes 1, because MIDI reads a note-on with
    // velocity 0 as a note-off. 0.5 x 127 = 63.5 goes out as 64. Channel 16 and key 128 are
    // outside MIDI's ranges, and nothing is sent for them.
    fakePluginOutputNotes() = {note(CLAP_EVENT_NOTE_ON, 0, 60, 1.0), note(CLAP_EVENT_NOTE_ON, 9, 36, 0.0),
                               note(CLAP_EVENT_NOTE_OFF, 15, 127, 0.5), note(CLAP_EVENT_NOTE_ON, 16, 60, 1.0),
                               note(CLAP_EVENT_NOTE_ON, 0, 128, 1.0)};
    backend().runBlock();
    const auto sent = waitForSends(world.midi, 3);
    EXPECT_EQ(sent, (std::vector<std::vector<std::uint8_t>>{{0x90, 60, 127}, {0x99, 36, 1}, {0x8F, 127, 64}}));

    // Stopping the output thread ends every note it may have left sounding.
    host->stopMidi();
    // Read without waiting: stopMidi returns only after its messages are sent. The total of 19
    // also shows that neither the early note nor the two out of range came out late.
    const auto all = world.midi.sent();
    ASSERT_EQ(all.size(), 3u + 16u);
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        EXPECT_EQ(all[3 + channel], (std::vector<std::uint8_t>{std::uint8_t(0xB0 | channel), 123, 0}));
}

}  // namespace
}  // namespace korvane::testing
