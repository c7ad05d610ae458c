// The process call's translation of a block into engine events, through the plug-in record:
// parameter changes first, then host events at their clamped times, then the faceplate's keys.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "clap_fakes.h"
#include "engine/param_table.h"
#include "engine/synth_engine.h"

namespace korvane {

// Beside EngineEvent, where the comparisons in the test find them.
static bool operator==(const EngineEvent& a, const EngineEvent& b) {
    return a.time == b.time && a.type == b.type && a.index == b.index && a.value == b.value;
}

[[maybe_unused]] static void PrintTo(const EngineEvent& e, std::ostream* os) {
    *os << "{" << e.time << ", type " << int(e.type) << ", " << e.index << ", " << e.value << "}";
}

namespace testing {
namespace {

constexpr int kCutoff = paramIndex("cutoff");

std::vector<EngineEvent> eventsOfType(const std::vector<EngineEvent>& events,
                                      EngineEventType type) {
    std::vector<EngineEvent> found;
    for (const EngineEvent& e : events)
        if (e.type == type) found.push_back(e);
    return found;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(handle.activate(48000.0));
        ASSERT_EQ(handle.process(64), CLAP_PROCESS_CONTINUE);  // sends the 97 values
    }
    const std::vector<EngineEvent>& events() const { return handle.instance().engineEvents(); }

    FakeHost host;
    PluginHandle handle{host};
};

TEST_F(ProcessTest, FirstBlockAfterEveryActivationSendsAllValuesBeforeAnyNote) {
    for (int activation = 0; activation < 2; ++activation) {
        handle.deactivate();
        ASSERT_TRUE(handle.activate(44100.0));
        InputEvents in;
        in.add(noteEvent(CLAP_EVENT_NOTE_ON, 60, 0, 0.5));
        ASSERT_EQ(handle.process(256, &in), CLAP_PROCESS_CONTINUE);
        ASSERT_EQ(events().size(), std::size_t(kParamCount) + 1);
        for (int i = 0; i < kParamCount; ++i)
            EXPECT_EQ(events()[i], (EngineEvent{0, EngineEventType::ParamChange, i,
                                                kParams[i].defaultValue}));
        EXPECT_EQ(events().back(), (EngineEvent{0, EngineEventType::NoteOn, 60, 0.5}));
    }
    // Nothing changed since: the next block sends no values.
    ASSERT_EQ(handle.process(256), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(events().empty());
}

TEST_F(ProcessTest, SendsTheTempoOnlyWhenItChanges) {
    handle.deactivate();
    ASSERT_TRUE(handle.activate(48000.0));
    const clap_event_transport_t at140 = transportWithTempo(140.0);
    const clap_event_transport_t at141 = transportWithTempo(141.0);
    clap_event_transport_t noTempo = transportWithTempo(90.0);
    noTempo.flags = CLAP_TRANSPORT_IS_PLAYING;  // the tempo field is garbage then

    struct Block {
        const clap_event_transport_t* transport;
        int tempoEvents;
    };
    for (const Block& block : {Block{&at140, 1}, Block{&at140, 0}, Block{nullptr, 0},
                               Block{&noTempo, 0}, Block{&at140, 0}, Block{&at141, 1}}) {
        ASSERT_EQ(handle.process(128, nullptr, nullptr, block.transport), CLAP_PROCESS_CONTINUE);
        const auto tempos = eventsOfType(events(), EngineEventType::Tempo);
        ASSERT_EQ(int(tempos.size()), block.tempoEvents);
        if (!tempos.empty()) {
            EXPECT_EQ(events().front(), tempos.front()) << "the tempo goes first";
            EXPECT_EQ(tempos.front().value, block.transport->tempo);
        }
    }
    EXPECT_EQ(handle.instance().engine()->tempo(), 141.0);
}

struct TranslationCase {
    const char* what;
    std::function<void(InputEvents&)> add;
    std::vector<EngineEvent> expected;
};

TEST_F(ProcessTest, TranslatesHostEventsInOrderAtTheirClampedTimes) {
    using T = EngineEventType;
    const clap_id cutoffId = kParams[kCutoff].clapId;
    const std::vector<TranslationCase> cases = {
        {"note on", [](InputEvents& in) { in.add(noteEvent(CLAP_EVENT_NOTE_ON, 60, 10, 0.25)); },
         {{10, T::NoteOn, 60, 0.25}}},
        {"note on with a wildcard key",
         [](InputEvents& in) { in.add(noteEvent(CLAP_EVENT_NOTE_ON, -1, 0)); }, {}},
        {"note on with velocity 0 is left to the engine",
         [](InputEvents& in) { in.add(noteEvent(CLAP_EVENT_NOTE_ON, 61, 3, 0.0)); },
         {{3, T::NoteOn, 61, 0.0}}},
        {"note off", [](InputEvents& in) { in.add(noteEvent(CLAP_EVENT_NOTE_OFF, 60, 20)); },
         {{20, T::NoteOff, 60, 0.0}}},
        {"note off for every key",
         [](InputEvents& in) { in.add(noteEvent(CLAP_EVENT_NOTE_OFF, -1, 5)); },
         {{5, T::AllNotesOff, 0, 0.0}}},
        {"choke releases like a note off",
         [](InputEvents& in) {
             in.add(noteEvent(CLAP_EVENT_NOTE_CHOKE, 62, 1));
             in.add(noteEvent(CLAP_EVENT_NOTE_CHOKE, -1, 2));
         },
         {{1, T::NoteOff, 62, 0.0}, {2, T::AllNotesOff, 0, 0.0}}},
        {"time beyond the block is the block's end",
         [](InputEvents& in) { in.add(noteEvent(CLAP_EVENT_NOTE_ON, 64, 700)); },
         {{512, T::NoteOn, 64, 1.0}}},
        {"MIDI note on on any channel",
         [](InputEvents& in) { in.add(midiEvent(0x9F, 48, 127, 7)); },
         {{7, T::NoteOn, 48, 1.0}}},
        {"MIDI note on with velocity 0, and note off",
         [](InputEvents& in) {
             in.add(midiEvent(0x90, 48, 0, 8));
             in.add(midiEvent(0x83, 50, 64, 9));
         },
         {{8, T::NoteOff, 48, 0.0}, {9, T::NoteOff, 50, 0.0}}},
        {"MIDI all sound off and all notes off",
         [](InputEvents& in) {
             in.add(midiEvent(0xB0, 120, 0, 1));
             in.add(midiEvent(0xB5, 123, 0, 2));
         },
         {{1, T::AllNotesOff, 0, 0.0}, {2, T::AllNotesOff, 0, 0.0}}},
        {"MIDI sustain, other controllers, bend, pressure and program change",
         [](InputEvents& in) {
             in.add(midiEvent(0xB0, 64, 127));
             in.add(midiEvent(0xB0, 1, 90));
             in.add(midiEvent(0xE0, 0, 64));
             in.add(midiEvent(0xD0, 80, 0));
             in.add(midiEvent(0xC0, 5, 0));
         },
         {}},
        {"a parameter value, unclamped",
         [cutoffId](InputEvents& in) { in.add(paramValueEvent(cutoffId, 100000.0, 30)); },
         {{30, T::ParamChange, kCutoff, 100000.0}}},
        {"a parameter value narrowed to 32 bits",
         [cutoffId](InputEvents& in) { in.add(paramValueEvent(cutoffId, 1234.56789, 31)); },
         {{31, T::ParamChange, kCutoff, double(1234.56789f)}}},
        {"an unknown parameter id", [](InputEvents& in) { in.add(paramValueEvent(7, 1.0)); }, {}},
        {"events of another space",
         [cutoffId](InputEvents& in) {
             auto note = noteEvent(CLAP_EVENT_NOTE_ON, 60, 0);
             note.header.space_id = 1;
             in.add(note);
             auto param = paramValueEvent(cutoffId, 500.0);
             param.header.space_id = 0x7FFF;
             in.add(param);
         },
         {}},
        {"modulation, gestures, expressions, transport and MIDI 2",
         [cutoffId](InputEvents& in) {
             clap_event_param_mod_t mod{};
             mod.header = {sizeof mod, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
             mod.param_id = cutoffId;
             mod.amount = 0.5;
             in.add(mod);
             clap_event_param_gesture_t gesture{};
             gesture.header = {sizeof gesture, 0, CLAP_CORE_EVENT_SPACE_ID,
                               CLAP_EVENT_PARAM_GESTURE_BEGIN, 0};
             gesture.param_id = cutoffId;
             in.add(gesture);
             clap_event_note_expression_t expression{};
             expression.header = {sizeof expression, 0, CLAP_CORE_EVENT_SPACE_ID,
                                  CLAP_EVENT_NOTE_EXPRESSION, 0};
             expression.key = 60;
             in.add(expression);
             in.add(transportWithTempo(99.0));
             clap_event_midi2_t midi2{};
             midi2.header = {sizeof midi2, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI2, 0};
             midi2.data[0] = 0x40903C00;
             in.add(midi2);
         },
         {}},
        {"an event shorter than its type", [](InputEvents& in) {
             auto note = noteEvent(CLAP_EVENT_NOTE_ON, 60, 0);
             note.header.size = sizeof(clap_event_header_t);
             in.add(note);
         },
         {}},
    };
    for (const TranslationCase& c : cases) {
        InputEvents in;
        c.add(in);
        ASSERT_EQ(handle.process(512, &in), CLAP_PROCESS_CONTINUE) << c.what;
        EXPECT_EQ(events(), c.expected) << c.what;
        handle.plugin()->reset(handle.plugin());
    }
}

TEST_F(ProcessTest, HostParameterValuesAreStoredAsSentAndClampedOnlyByTheEngine) {
    InputEvents in;
    in.add(paramValueEvent(kParams[kCutoff].clapId, 100000.0, 17));
    ASSERT_EQ(handle.process(64, &in), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(handle.valueOf("cutoff"), 100000.0);
    EXPECT_EQ(handle.instance().engine()->param(kCutoff), 16000.0f);
    // Already sent: the next block does not send it again.
    ASSERT_EQ(handle.process(64), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(events().empty());
}

TEST_F(ProcessTest, FaceplateKeysComeLastAtTimeZero) {
    InputEvents in;
    for (std::uint32_t time : {0u, 100u, 300u}) in.add(noteEvent(CLAP_EVENT_NOTE_ON, 40, time));
    ASSERT_TRUE(handle.instance().tryPushNoteRecord({72, true}));
    ASSERT_TRUE(handle.instance().tryPushNoteRecord({70, false}));
    ASSERT_EQ(handle.process(512, &in), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(events().size(), 5u);
    EXPECT_EQ(events()[2].time, 300);
    EXPECT_EQ(events()[3], (EngineEvent{0, EngineEventType::NoteOn, 72, 100.0 / 127.0}));
    EXPECT_EQ(events()[4], (EngineEvent{0, EngineEventType::NoteOff, 70, 0.0}));
}

TEST_F(ProcessTest, AFullEventListDropsHostEventsAndKeepsFaceplateKeysForLater) {
    handle.deactivate();
    ASSERT_TRUE(handle.activate(48000.0));
    InputEvents in;
    for (std::uint32_t i = 0; i < 5000; ++i)
        in.add(noteEvent(CLAP_EVENT_NOTE_ON, std::int16_t(i % 128), i % 64));
    for (int key = 0; key < 3; ++key) ASSERT_TRUE(handle.instance().tryPushNoteRecord({key, true}));

    ASSERT_EQ(handle.process(64, &in), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(events().size(), kEngineEventCapacity);
    const auto notes = eventsOfType(events(), EngineEventType::NoteOn);
    ASSERT_EQ(notes.size(), kEngineEventCapacity - kParamCount);
    EXPECT_EQ(notes.back().index, int((kEngineEventCapacity - kParamCount - 1) % 128))
        << "host events are taken in order until the list is full";

    // The rest of the host's events are gone; the faceplate's keys come now.
    ASSERT_EQ(handle.process(64), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(events().size(), 3u);
    for (int key = 0; key < 3; ++key)
        EXPECT_EQ(events()[key], (EngineEvent{0, EngineEventType::NoteOn, key, 100.0 / 127.0}));
}

TEST_F(ProcessTest, ResetReleasesEveryVoice) {
    InputEvents in;
    for (std::int16_t key : {60, 64, 67}) in.add(noteEvent(CLAP_EVENT_NOTE_ON, key, 0));
    ASSERT_EQ(handle.process(256, &in), CLAP_PROCESS_CONTINUE);
    const SynthEngine& engine = *handle.instance().engine();
    auto keysDown = [&engine] {
        int down = 0;
        for (int v = 0; v < engine.voiceCount(); ++v) down += engine.voiceSlot(v).keyDown;
        return down;
    };
    ASSERT_EQ(keysDown(), 3);
    handle.plugin()->reset(handle.plugin());
    EXPECT_EQ(keysDown(), 0);
}

TEST_F(ProcessTest, SilentBlocksWriteZerosAndContinue) {
    std::fill(handle.left.begin(), handle.left.end(), std::numeric_limits<float>::quiet_NaN());
    std::fill(handle.right.begin(), handle.right.end(), std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ(handle.process(1000), CLAP_PROCESS_CONTINUE);
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(handle.left[i], 0.0f) << i;
        ASSERT_EQ(handle.right[i], 0.0f) << i;
    }
    EXPECT_TRUE(std::isnan(handle.left[1000])) << "nothing written past the block";
}

TEST_F(ProcessTest, RefusesBlocksWithoutAnOutputAndKeepsTheQueues) {
    const clap_plugin_t* plugin = handle.plugin();
    ASSERT_TRUE(handle.instance().tryPushNoteRecord({60, true}));
    ASSERT_TRUE(handle.instance().tryPushParamRecord({ParamRecordKind::Value, kCutoff, 900.0f}));
    InputEvents in;
    OutputEvents out;
    float* noChannels[1] = {nullptr};
    clap_audio_buffer_t empty{noChannels, nullptr, 0, 0, 0};
    for (std::uint32_t outputs : {0u, 1u}) {
        const clap_process_t process{-1, 64, nullptr, nullptr, &empty, 0, outputs,
                                     in.clap(), out.clap()};
        EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_ERROR) << outputs;
    }
    EXPECT_EQ(out.size(), 0u);
    ASSERT_EQ(handle.process(64, nullptr, &out), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(eventsOfType(events(), EngineEventType::NoteOn).size(), 1u);
}

// A mono port holds what a stereo port's right channel would: the engine writes it last.
TEST(MonoPort, HoldsTheRightChannel) {
    // The chorus makes the two channels differ.
    InputEvents in;
    in.add(paramValueEvent(kParams[paramIndex("chorus")].clapId, 1.0));
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 60, 0));
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 67, 5));
    OutputEvents out;

    FakeHost stereoHost;
    PluginHandle stereo(stereoHost);
    ASSERT_TRUE(stereo.activate(48000.0));
    ASSERT_EQ(stereo.process(512, &in), CLAP_PROCESS_CONTINUE);

    FakeHost monoHost;
    PluginHandle mono(monoHost);
    ASSERT_TRUE(mono.activate(48000.0));
    std::vector<float> channel(512, std::numeric_limits<float>::quiet_NaN());
    float* channels[1] = {channel.data()};
    clap_audio_buffer_t output{channels, nullptr, 1, 0, 0};
    const clap_process_t process{-1, 512, nullptr, nullptr, &output, 0, 1, in.clap(), out.clap()};
    ASSERT_EQ(mono.plugin()->process(mono.plugin(), &process), CLAP_PROCESS_CONTINUE);

    ASSERT_NE(std::vector<float>(stereo.left.begin(), stereo.left.begin() + 512),
              std::vector<float>(stereo.right.begin(), stereo.right.begin() + 512));
    EXPECT_EQ(channel, std::vector<float>(stereo.right.begin(), stereo.right.begin() + 512));
}

}  // namespace
}  // namespace testing
}  // namespace korvane
