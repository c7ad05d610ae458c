// The process call's translation of a block into engine events, through the plug-in record:
// parameter changes first, then host events at their clamped times, then the faceplate's keys.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/param_table.h"
#include "engine/synth_engine.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/process_block.h"
#include "in_process_plugin.h"

namespace korvane {

// Beside EngineEvent, where the comparisons in the test find them.
static bool operator==(const EngineEvent& a, const EngineEvent& b) {
    // Values are compared exactly, with no tolerance, so an expected event must spell out the same
    // double the translation computes, such as 100.0 / 127.0 for a faceplate key.
    return a.time == b.time && a.type == b.type && a.index == b.index && a.value == b.value;
}

// GoogleTest finds this through argument-dependent lookup, so it has to live in the namespace of
// EngineEvent. Without it a failed comparison would print raw bytes.
[[maybe_unused]] static void PrintTo(const EngineEvent& e, std::ostream* os) {
    *os << "{" << e.time << ", type " << int(e.type) << ", " << e.index << ", " << e.value << "}";
}

namespace testing {
namespace {

// An index into kParams, which is also what a ParamChange event carries. Host events name the same
// parameter by its clapId instead, so the two must not be mixed up.
constexpr int kCutoff = paramIndex("cutoff");

// Keeps the relative order of the events, so front() and back() of the result are the first and
// last of that type in the block.
std::vector<EngineEvent> eventsOfType(const std::vector<EngineEvent>& events,
                                      EngineEventType type) {
    std::vector<EngineEvent> found;
    for (const EngineEvent& e : events)
        if (e.type == type) found.push_back(e);
    return found;
}

// Each test gets its own host, plug-in and block. A test that wants the state right after
// activation has to deactivate and activate again, because SetUp has already run one block.
class ProcessTest : public ::testing::Test {
protected:
    // The first block after activation carries every parameter value. Running it here leaves the
    // lists of later blocks with only what the test itself causes. If an assertion fails here,
    // GoogleTest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(handle.activate(48000.0, 1, kMaxFrames));
        ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);  // sends the 97 values
    }
    // Holds the events of the latest block only, so look at it after each run and before the next
    // one.
    const std::vector<EngineEvent>& events() const { return handle.instance().engineEvents(); }

    // Declared before the plug-in, which is built with a reference to it: members are constructed
    // in this order and destroyed in reverse, so the host outlives the plug-in.
    host::Host host{"korvane plug-in tests"};
    InProcessPlugin handle{host};
    // Its input list stays empty unless a test fills it.
    host::ProcessBlock block{2, kMaxFrames};
};

// The second round changes no value between activations, so the full set it sees can only come
// from activating again. That matters because the values go out once and are then sent only on
// change.
TEST_F(ProcessTest, FirstBlockAfterEveryActivationSendsAllValuesBeforeAnyNote) {
    for (int activation = 0; activation < 2; ++activation) {
        handle.deactivate();
        ASSERT_TRUE(handle.activate(44100.0, 1, kMaxFrames));
        block.in.clear();
        block.in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 0.5));
        ASSERT_EQ(block.run(handle, 256), CLAP_PROCESS_CONTINUE);
        // 97 values and the one note make 98 events.
        ASSERT_EQ(events().size(), std::size_t(kParamCount) + 1);
        // The values come in table order at time 0, and since no test step has set any, each is
        // its default.
        for (int i = 0; i < kParamCount; ++i)
            EXPECT_EQ(events()[i], (EngineEvent{0, EngineEventType::ParamChange, i,
                                                kParams[i].defaultValue}));
        EXPECT_EQ(events().back(), (EngineEvent{0, EngineEventType::NoteOn, 60, 0.5}));
    }
    // Nothing changed since: the next block sends no values.
    block.in.clear();
    ASSERT_EQ(block.run(handle, 256), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(events().empty());
}

// The plug-in has to remember the last tempo it sent. Each step gives one block a transport and
// says how many tempo events that block may produce.
TEST_F(ProcessTest, SendsTheTempoOnlyWhenItChanges) {
    // Starting from a new activation makes the first 140 count as a change. It also puts the 97
    // values into the same block, so the check of front() shows that the tempo precedes even
    // those.
    handle.deactivate();
    ASSERT_TRUE(handle.activate(48000.0, 1, kMaxFrames));
    const clap_event_transport_t at140 = host::tempoTransport(140.0);
    const clap_event_transport_t at141 = host::tempoTransport(141.0);
    clap_event_transport_t noTempo = host::tempoTransport(90.0);
    // The flags lack CLAP_TRANSPORT_HAS_TEMPO. The field still holds 90, so code that read it
    // without looking at the flags would send an event and fail the step.
    noTempo.flags = CLAP_TRANSPORT_IS_PLAYING;  // the tempo field is garbage then

    struct Step {
        const clap_event_transport_t* transport;
        int tempoEvents;
    };
    // The two steps without a usable tempo must not make the plug-in forget 140: if they did, the
    // fifth step would send it again. Only 141 is a real change after the first step.
    for (const Step& step : {Step{&at140, 1}, Step{&at140, 0}, Step{nullptr, 0},
                             Step{&noTempo, 0}, Step{&at140, 0}, Step{&at141, 1}}) {
        block.hasTransport = step.transport != nullptr;
        if (step.transport != nullptr) block.transport = *step.transport;
        ASSERT_EQ(block.run(handle, 128), CLAP_PROCESS_CONTINUE);
        const auto tempos = eventsOfType(events(), EngineEventType::Tempo);
        ASSERT_EQ(int(tempos.size()), step.tempoEvents);
        if (!tempos.empty()) {
            EXPECT_EQ(events().front(), tempos.front()) << "the tempo goes first";
            EXPECT_EQ(tempos.front().value, step.transport->tempo);
        }
    }
    // The last tempo sent has reached the engine itself, not just the event list.
    EXPECT_EQ(handle.instance().engine()->tempo(), 141.0);
}

// One row of the table below: add fills the host's input list, and expected is the complete engine
// list for that block, so an extra event fails the case as surely as a missing one.
struct TranslationCase {
    const char* what;
    std::function<void(host::EventList&)> add;
    std::vector<EngineEvent> expected;
};

TEST_F(ProcessTest, TranslatesHostEventsInOrderAtTheirClampedTimes) {
    using T = EngineEventType;
    // Captured by the lambdas that build parameter events, since those address the parameter by id
    // while the expected events use kCutoff.
    const clap_id cutoffId = kParams[kCutoff].clapId;
    const std::vector<TranslationCase> cases = {
        {"note on",
         [](host::EventList& in) { in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 10, 60, 0.25)); },
         {{10, T::NoteOn, 60, 0.25}}},
        {"note on with a wildcard key",
         [](host::EventList& in) { in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 1.0)); }, {}},
        {"notes with keys beyond the keyboard's 0 to 127",
         [](host::EventList& in) {
             // Out-of-range keys are dropped, not clamped or wrapped: 128 must not turn into 127
             // or 0. The -1 wildcard has cases of its own. The two valid notes at the end show
             // that both limits are accepted and that dropped events do not stop the ones after
             // them.
             in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, 128, 1.0));
             in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, 1000, 1.0));
             in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, -2, 1.0));
             in.push(host::noteEvent(CLAP_EVENT_NOTE_OFF, 0, 1000, 1.0));
             in.push(host::noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, 32767, 1.0));
             in.push(host::midiEvent(0, 0x90, 200, 100));
             in.push(host::midiEvent(0, 0x80, 128, 0));
             in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 4, 127, 1.0));
             in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 4, 0, 1.0));
         },
         {{4, T::NoteOn, 127, 1.0}, {4, T::NoteOn, 0, 1.0}}},
        {"note on with velocity 0 is left to the engine",
         [](host::EventList& in) { in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 3, 61, 0.0)); },
         {{3, T::NoteOn, 61, 0.0}}},
        {"note off",
         [](host::EventList& in) { in.push(host::noteEvent(CLAP_EVENT_NOTE_OFF, 20, 60, 1.0)); },
         {{20, T::NoteOff, 60, 0.0}}},
        {"note off for every key",
         [](host::EventList& in) { in.push(host::noteEvent(CLAP_EVENT_NOTE_OFF, 5, -1, 1.0)); },
         {{5, T::AllNotesOff, 0, 0.0}}},
        {"choke releases like a note off",
         [](host::EventList& in) {
             // A choke for one key becomes an ordinary NoteOff, and the -1 wildcard becomes
             // AllNotesOff, so the engine sees no separate kind of event for it.
             in.push(host::noteEvent(CLAP_EVENT_NOTE_CHOKE, 1, 62, 1.0));
             in.push(host::noteEvent(CLAP_EVENT_NOTE_CHOKE, 2, -1, 1.0));
         },
         {{1, T::NoteOff, 62, 0.0}, {2, T::AllNotesOff, 0, 0.0}}},
        {"time beyond the block is the block's end",
         [](host::EventList& in) { in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 700, 64, 1.0)); },
         {{512, T::NoteOn, 64, 1.0}}},
        {"MIDI note on on any channel",
         [](host::EventList& in) { in.push(host::midiEvent(7, 0x9F, 48, 127)); },
         {{7, T::NoteOn, 48, 1.0}}},
        {"MIDI note on with velocity 0, and note off",
         [](host::EventList& in) {
             // In MIDI 1.0 a note on with velocity 0 means note off, so it is turned into one
             // here, unlike the CLAP note on with velocity 0 above, which passes as it is. The low
             // half of 0x83 is the channel, which is ignored, and the release velocity 64 is
             // dropped.
             in.push(host::midiEvent(8, 0x90, 48, 0));
             in.push(host::midiEvent(9, 0x83, 50, 64));
         },
         {{8, T::NoteOff, 48, 0.0}, {9, T::NoteOff, 50, 0.0}}},
        {"MIDI all sound off and all notes off",
         [](host::EventList& in) {
             // Controllers 120 and 123 are the standard all sound off and all notes off. Both give
             // the same engine event, again on whatever channel they arrive.
             in.push(host::midiEvent(1, 0xB0, 120, 0));
             in.push(host::midiEvent(2, 0xB5, 123, 0));
         },
         {{1, T::AllNotesOff, 0, 0.0}, {2, T::AllNotesOff, 0, 0.0}}},
        {"MIDI sustain, other controllers, bend, pressure and program change",
         [](host::EventList& in) {
             in.push(host::midiEvent(0, 0xB0, 64, 127));
             in.push(host::midiEvent(0, 0xB0, 1, 90));
             in.push(host::midiEvent(0, 0xE0, 0, 64));
             in.push(host::midiEvent(0, 0xD0, 80, 0));
             in.push(host::midiEvent(0, 0xC0, 5, 0));
         },
         {}},
        {"a parameter value, unclamped",
         [cutoffId](host::EventList& in) {
             // The event keeps the value the host sent even though it lies above the parameter's
             // range. Limiting it is left to the engine.
             in.push(host::paramValueEvent(30, cutoffId, 100000.0));
         },
         {{30, T::ParamChange, kCutoff, 100000.0}}},
        {"a parameter value narrowed to 32 bits",
         [cutoffId](host::EventList& in) {
             // A host value is a double, but it passes through a float on the way. Neighbouring
             // floats near 1234 are about 0.00012 apart, so the result differs slightly from
             // 1234.56789, and the expected value has to go through the same narrowing to compare
             // equal.
             in.push(host::paramValueEvent(31, cutoffId, 1234.56789));
         },
         {{31, T::ParamChange, kCutoff, double(1234.56789f)}}},
        {"an unknown parameter id",
         [](host::EventList& in) { in.push(host::paramValueEvent(0, 7, 1.0)); }, {}},
        {"events of another space",
         [cutoffId](host::EventList& in) {
             // Type numbers have their meaning only within a space, so space_id must be checked
             // before the type. These two would otherwise pass as a valid note and a valid cutoff
             // change.
             auto note = host::noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0);
             note.header.space_id = 1;
             in.push(note);
             auto param = host::paramValueEvent(0, cutoffId, 500.0);
             param.header.space_id = 0x7FFF;
             in.push(param);
         },
         {}},
        {"modulation, gestures, expressions, transport and MIDI 2",
         [cutoffId](host::EventList& in) {
             // These are well-formed core events that the translation has no engine event for, and
             // they must be skipped without a trace. The modulation matters most: its amount must
             // not be taken for a new cutoff value.
             clap_event_param_mod_t mod{};
             mod.header = {sizeof mod, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
             mod.param_id = cutoffId;
             mod.amount = 0.5;
             in.push(mod);
             clap_event_param_gesture_t gesture{};
             gesture.header = {sizeof gesture, 0, CLAP_CORE_EVENT_SPACE_ID,
                               CLAP_EVENT_PARAM_GESTURE_BEGIN, 0};
             gesture.param_id = cutoffId;
             in.push(gesture);
             clap_event_note_expression_t expression{};
             expression.header = {sizeof expression, 0, CLAP_CORE_EVENT_SPACE_ID,
                                  CLAP_EVENT_NOTE_EXPRESSION, 0};
             expression.key = 60;
             in.push(expression);
             in.push(host::tempoTransport(99.0));
             clap_event_midi2_t midi2{};
             midi2.header = {sizeof midi2, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI2, 0};
             midi2.data[0] = 0x40903C00;
             in.push(midi2);
         },
         {}},
        {"an event shorter than its type", [](host::EventList& in) {
             // The header claims only its own size, so key and velocity lie outside what the event
             // says it contains. Trusting the type alone would read them and produce a note on for
             // key 60.
             auto note = host::noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0);
             note.header.size = sizeof(clap_event_header_t);
             in.push(note);
         },
         {}},
    };
    for (const TranslationCase& c : cases) {
        block.in.clear();
        c.add(block.in);
        // Blocks are 512 frames long, which is why the event at 700 is expected at 512, one past
        // the last frame.
        ASSERT_EQ(block.run(handle, 512), CLAP_PROCESS_CONTINUE) << c.what;
        EXPECT_EQ(events(), c.expected) << c.what;
        // Releases the notes this case left held, so that they do not carry over into the next
        // case.
        handle.reset();
    }
}

// Two copies of a value exist: the plug-in keeps what the host sent, 100000, while the engine
// holds it limited to 16000. Clamping the stored copy would make the host read back something it
// did not set.
TEST_F(ProcessTest, HostParameterValuesAreStoredAsSentAndClampedOnlyByTheEngine) {
    block.in.push(host::paramValueEvent(17, kParams[kCutoff].clapId, 100000.0));
    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(handle.valueOf("cutoff"), 100000.0);
    EXPECT_EQ(handle.instance().engine()->param(kCutoff), 16000.0f);
    // Already sent: the next block does not send it again.
    block.in.clear();
    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(events().empty());
}

// The engine list is not sorted by time: the faceplate's keys have time 0 but stand after the host
// event at 300. Code that reads the list must not expect times that only rise.
TEST_F(ProcessTest, FaceplateKeysComeLastAtTimeZero) {
    // These take places 0 to 2 in the list, so the faceplate's two records land at 3 and 4, in the
    // order they were queued.
    for (std::uint32_t time : {0u, 100u, 300u})
        block.in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, time, 40, 1.0));
    ASSERT_TRUE(handle.instance().tryPushNoteRecord({72, true}));
    ASSERT_TRUE(handle.instance().tryPushNoteRecord({70, false}));
    ASSERT_EQ(block.run(handle, 512), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(events().size(), 5u);
    EXPECT_EQ(events()[2].time, 300);
    EXPECT_EQ(events()[3], (EngineEvent{0, EngineEventType::NoteOn, 72, 100.0 / 127.0}));
    EXPECT_EQ(events()[4], (EngineEvent{0, EngineEventType::NoteOff, 70, 0.0}));
}

// Host events are gone once the block is over, so those that do not fit are lost, while a
// faceplate record can stay in its queue until a later block has room.
TEST_F(ProcessTest, AFullEventListDropsHostEventsAndKeepsFaceplateKeysForLater) {
    // Activating again puts the 97 values at the head of the next list, which leaves
    // kEngineEventCapacity - kParamCount places for notes.
    handle.deactivate();
    ASSERT_TRUE(handle.activate(48000.0, 1, kMaxFrames));
    // The 5000 events must outnumber the free places for the list to overflow. Times stay below 64
    // so that each lies inside the block, and keys count up so that the last accepted key tells
    // where taking stopped.
    for (std::uint32_t i = 0; i < 5000; ++i)
        ASSERT_TRUE(block.in.push(
            host::noteEvent(CLAP_EVENT_NOTE_ON, i % 64, std::int16_t(i % 128), 1.0)));
    for (int key = 0; key < 3; ++key) ASSERT_TRUE(handle.instance().tryPushNoteRecord({key, true}));

    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(events().size(), kEngineEventCapacity);
    const auto notes = eventsOfType(events(), EngineEventType::NoteOn);
    ASSERT_EQ(notes.size(), kEngineEventCapacity - kParamCount);
    // With n places the accepted notes are those numbered 0 to n - 1, so the last one has key (n -
    // 1) % 128.
    EXPECT_EQ(notes.back().index, int((kEngineEventCapacity - kParamCount - 1) % 128))
        << "host events are taken in order until the list is full";

    // The rest of the host's events are gone; the faceplate's keys come now.
    block.in.clear();
    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(events().size(), 3u);
    for (int key = 0; key < 3; ++key)
        EXPECT_EQ(events()[key], (EngineEvent{0, EngineEventType::NoteOn, key, 100.0 / 127.0}));
}

// Reset is checked straight after the call, with no block in between, so the release may not wait
// for the next process call.
TEST_F(ProcessTest, ResetReleasesEveryVoice) {
    for (std::int16_t key : {60, 64, 67})
        block.in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, key, 1.0));
    ASSERT_EQ(block.run(handle, 256), CLAP_PROCESS_CONTINUE);
    const SynthEngine& engine = *handle.instance().engine();
    // Reads the engine's voices anew on each call, so the same lambda serves before and after the
    // reset. Each voice whose key is held adds one.
    auto keysDown = [&engine] {
        int down = 0;
        for (int v = 0; v < engine.voiceCount(); ++v) down += engine.voiceSlot(v).keyDown;
        return down;
    };
    // Guards the final check: without three held keys first, a count of zero after the reset would
    // prove nothing.
    ASSERT_EQ(keysDown(), 3);
    handle.reset();
    EXPECT_EQ(keysDown(), 0);
}

TEST_F(ProcessTest, SilentBlocksWriteZerosAndContinue) {
    // NaN compares unequal to everything, so a sample the plug-in failed to write cannot pass as
    // the silence expected below.
    block.output.fill(std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ(block.run(handle, 1000), CLAP_PROCESS_CONTINUE);
    const float* left = block.output.channel(0);
    const float* right = block.output.channel(1);
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(left[i], 0.0f) << i;
        ASSERT_EQ(right[i], 0.0f) << i;
    }
    // The buffer was made for kMaxFrames, which must therefore exceed 1000 for this index to
    // exist.
    EXPECT_TRUE(std::isnan(left[1000])) << "nothing written past the block";
}

// A refused block must have no side effects: the records queued before it have to survive both
// errors and go out with the next good block.
TEST_F(ProcessTest, RefusesBlocksWithoutAnOutputAndKeepsTheQueues) {
    const clap_plugin_t* plugin = &handle.plugin();
    ASSERT_TRUE(handle.instance().tryPushNoteRecord({60, true}));
    ASSERT_TRUE(handle.instance().tryPushParamRecord({ParamRecordKind::Value, kCutoff, 900.0f}));
    host::EventList& out = block.out;
    out.clear();
    // The buffer claims zero channels and its only channel pointer is null. With outputs at 0
    // there is no port at all, and with 1 there is a port that has no channels.
    float* noChannels[1] = {nullptr};
    clap_audio_buffer_t empty{noChannels, nullptr, 0, 0, 0};
    for (std::uint32_t outputs : {0u, 1u}) {
        const clap_process_t process{-1, 64, nullptr, nullptr, &empty, 0, outputs,
                                     block.in.input(), out.output()};
        // Calls the plug-in's own function because block.run supplies a working output buffer.
        EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_ERROR) << outputs;
    }
    EXPECT_EQ(out.size(), 0u);
    ASSERT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    // Two records were waiting but only one event goes to the host; the key reaches the engine as
    // a note on, checked next.
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(eventsOfType(events(), EngineEventType::NoteOn).size(), 1u);
}

// A mono port holds what a stereo port's right channel would: the engine writes it last.
TEST(MonoPort, HoldsTheRightChannel) {
    host::ProcessBlock stereoBlock(2, 512);
    host::ProcessBlock monoBlock(1, 512);
    // The chorus makes the two channels differ.
    for (host::EventList* in : {&stereoBlock.in, &monoBlock.in}) {
        in->push(host::paramValueEvent(0, kParams[paramIndex("chorus")].clapId, 1.0));
        in->push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0));
        in->push(host::noteEvent(CLAP_EVENT_NOTE_ON, 5, 67, 1.0));
    }

    // Each layout has a host and plug-in of its own, both newly activated, so the two runs start
    // from the same state and can be compared sample by sample.
    host::Host stereoHost("korvane plug-in tests");
    InProcessPlugin stereo(stereoHost);
    ASSERT_TRUE(stereo.activate(48000.0, 1, kMaxFrames));
    ASSERT_EQ(stereoBlock.run(stereo, 512), CLAP_PROCESS_CONTINUE);

    host::Host monoHost("korvane plug-in tests");
    InProcessPlugin mono(monoHost);
    ASSERT_TRUE(mono.activate(48000.0, 1, kMaxFrames));
    // A sample left unwritten would stay NaN and make the final comparison fail.
    monoBlock.output.fill(std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ(monoBlock.run(mono, 512), CLAP_PROCESS_CONTINUE);

    const float* left = stereoBlock.output.channel(0);
    const float* right = stereoBlock.output.channel(1);
    const float* channel = monoBlock.output.channel(0);
    // If both stereo channels were alike, the next check could not tell which of them the mono
    // port holds.
    ASSERT_NE(std::vector<float>(left, left + 512), std::vector<float>(right, right + 512));
    EXPECT_EQ(std::vector<float>(channel, channel + 512), std::vector<float>(right, right + 512));
}

}  // namespace
}  // namespace testing
}  // namespace korvane
