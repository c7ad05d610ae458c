// The bridge as the page sees it: the snapshot, the five functions with their argument rules,
// what reaches the host and the engine, and when values are pushed back to the page.

#include <clap/clap.h>
#include <clap/factory/preset-discovery.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/param_table.h"
#include "engine/synth_engine.h"
#include "faceplate_fixture.h"
#include "plugin/bridge.h"
#include "plugin/gui.h"

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;

// Calls the page's functions through a simulated browser and follows each call in two directions.
// Downward, a call changes the instance's stored values and queues records, which leave when the
// host flushes or runs a block and which the tests compare as host events and engine events.
// Upward, host changes, state loads and preset loads come back as pushed snapshots, with the
// browser's clock advanced by hand to time them. Tests that look at engine events activate the
// plugin first, and several use up the opening block before counting what follows.
constexpr clap_id kCutoffId = kParams[paramIndex("cutoff")].clapId;
constexpr clap_id kMonoId = kParams[paramIndex("mono")].clapId;

// call() gives back an optional: empty when the page's call is rejected, JSON null when it
// resolves with nothing to report.
class BridgeTest : public FaceplateTest {
protected:
    void SetUp() override { open(); }

    // Reads the instance's stored value directly, so a check here does not depend on the JSON sent
    // to the page.
    float slot(const char* id) const { return instance().value(paramIndexByKey(id)); }
    ordered_json snapshot() { return *call("kvnInit"); }

    // One block of the host's audio thread, with these input events; what the instance sent
    // back to the host.
    std::vector<SentEvent> process(host::EventList* in = nullptr) {
        host::ProcessBlock block(2, 256);
        // Without a list the block runs with no input events.
        if (in != nullptr)
            for (std::uint32_t i = 0; i < in->size(); ++i) block.in.push(*in->get(i));
        EXPECT_EQ(block.run(plugin, 256), CLAP_PROCESS_CONTINUE);
        return host::paramEvents(block.out);
    }
    // The upper limit of 256 frames matches the blocks that process() runs. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void activate() { ASSERT_TRUE(plugin.activate(48000.0, 1, 256)); }
};

TEST_F(BridgeTest, InitGivesEveryValueInTableOrderAsExactDoubles) {
    const ordered_json init = snapshot();
    ASSERT_EQ(init.size(), 3u);
    // ordered_json keeps insertion order, so the iterator sees the keys as they were written. With
    // three keys in all and the first two fixed here, the third has to be edited.
    EXPECT_EQ(init.begin().key(), "values");
    EXPECT_EQ(std::next(init.begin()).key(), "preset");
    EXPECT_EQ(init["preset"], "");
    EXPECT_EQ(init["edited"], false);
    const ordered_json& values = init["values"];
    ASSERT_EQ(values.size(), std::size_t(kParamCount));
    int index = 0;
    for (const auto& [id, value] : values.items()) {
        EXPECT_EQ(id, kParams[index].id);
        EXPECT_EQ(value.get<double>(), double(kParams[index].defaultValue)) << id;
        ++index;
    }
    EXPECT_EQ(values["cutoff"], 1800.0);
    // 0.7 has no exact binary form: 0.7f widened to double is about 0.69999998808, so comparing
    // with a plain 0.7 would fail. 1800 is exact in both types.
    EXPECT_EQ(values["sustain"].get<double>(), double(0.7f));
    // Extra arguments are ignored.
    EXPECT_EQ(*call("kvnInit", {1, "x"}), init);

    // The pushed text: one line, each value the shortest text that reads back as its double.
    ASSERT_TRUE(kGuiExtension.show(clap()));
    const std::string script = view().scripts.at(0);
    EXPECT_EQ(script.find('\n'), std::string::npos);
    // The stored floats 0.8f and 0.3f show up here with their full double digits. Matching the
    // opening text also fixes supersaw and detune as the first two values.
    EXPECT_NE(script.find("{\"values\":{\"supersaw\":0.800000011920929,\"detune\":0.30000001192092896,"),
              std::string::npos);
    EXPECT_TRUE(script.ends_with(",\"preset\":\"\",\"edited\":false})")) << script;
}

// One call to kvnSet. The id is repeated outside the JSON so that the test can look up the slot,
// and stored is the value after conversion, rounding and clamping.
struct SetCase {
    ordered_json arguments;
    const char* id;
    float stored;
};

TEST_F(BridgeTest, SetStoresTheValueInRangeAndTellsTheHost) {
    // A value of 2.5 becoming 3 rules out rounding halves to even. The cutoff cases that give 40
    // show input read as 0 and then raised to the lower bound: the string "900" is not parsed.
    // 1e300 lies beyond the range of float and must still land on 0.98.
    const SetCase cases[] = {
        {{"cutoff", 99999}, "cutoff", 16000.0f},
        {{"cutoff", 500.25}, "cutoff", 500.25f},
        {{"sample", 2.6}, "sample", 3.0f},
        {{"sample", 2.5}, "sample", 3.0f},
        {{"mono", 0.5}, "mono", 1.0f},
        {{"arp_octaves", 0}, "arp_octaves", 1.0f},
        {{"resonance", -1e300}, "resonance", 0.0f},
        {{"resonance", 1e300}, "resonance", 0.98f},
        // Numbers from booleans; anything else, a missing number included, reads as 0.
        {{"mono", true}, "mono", 1.0f},
        {{"detune", false}, "detune", 0.0f},
        {{"cutoff", "900"}, "cutoff", 40.0f},
        {{"cutoff", nullptr}, "cutoff", 40.0f},
        {{"cutoff", ordered_json::array({900})}, "cutoff", 40.0f},
        {{"cutoff", ordered_json::object()}, "cutoff", 40.0f},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        // The host's counters run on through the loop, so each case is measured against the counts
        // just before its call.
        const int flushes = host.requestFlushCalls();
        const int dirty = host.markDirtyCalls();
        EXPECT_EQ(call("kvnSet", c.arguments), ordered_json(nullptr));
        EXPECT_EQ(slot(c.id), c.stored);
        // The host hears the stored value, not the requested one: 99999 is reported as 16000.
        // Flushing also empties the queue, so the next case again expects exactly one event.
        EXPECT_EQ(flushed(), (std::vector<SentEvent>{
                                 {CLAP_EVENT_PARAM_VALUE, kParams[paramIndexByKey(c.id)].clapId, c.stored}}));
        EXPECT_EQ(host.requestFlushCalls(), flushes + 1);
        EXPECT_EQ(host.markDirtyCalls(), dirty + 1);
    }
    // Not echoed back to the page.
    browser.advance(100ms);
    // The 100 ms cover three of the 33 ms timer periods, so a push that was merely waiting for the
    // timer would have appeared.
    EXPECT_TRUE(pushes().empty());
}

TEST_F(BridgeTest, UnknownIdsChangeNothingAndSendNothing) {
    // Ids must match exactly: these differ by case, are unknown, empty, a number, or carry a
    // trailing space. Each braced pair becomes a two-element JSON array, which is the argument
    // list.
    for (const ordered_json& arguments : {ordered_json{"CUTOFF", 500}, ordered_json{"bogus", 1},
                                          ordered_json{"", 1}, ordered_json{42, 1},
                                          ordered_json{"cutoff ", 500}}) {
        SCOPED_TRACE(arguments.dump());
        EXPECT_EQ(call("kvnSet", arguments), ordered_json(nullptr));
        EXPECT_EQ(call("kvnGesture", arguments), ordered_json(nullptr));
    }
    EXPECT_EQ(slot("cutoff"), 1800.0f);
    EXPECT_TRUE(flushed().empty());
    EXPECT_EQ(host.requestFlushCalls(), 0);
    EXPECT_EQ(host.markDirtyCalls(), 0);
}

// Each argument is read in turn; the first one missing rejects the call, and nothing changes.
TEST_F(BridgeTest, AMissingArgumentRejectsTheCall) {
    struct Call {
        const char* name;
        ordered_json arguments;
        bool resolves;
    };
    // The last case passes an object instead of an array, and it is rejected just like an empty
    // list.
    const Call calls[] = {
        {"kvnSet", ordered_json::array(), false},
        {"kvnSet", {"cutoff"}, false},
        {"kvnSet", {"no_such_id"}, true},  // the id is looked up before the value is read
        {"kvnGesture", ordered_json::array(), false},
        {"kvnGesture", {"cutoff"}, false},
        {"kvnPreset", {"Acid Line"}, false},
        {"kvnPreset", ordered_json::array(), false},
        {"kvnNote", ordered_json::array(), false},
        {"kvnNote", {60}, false},
        {"kvnNote", {128}, true},  // out of range before on is read
        {"kvnSet", ordered_json::object(), false},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(std::string(c.name) + c.arguments.dump());
        EXPECT_EQ(call(c.name, c.arguments).has_value(), c.resolves);
    }
    // A newly made plugin supplies the expected defaults, so a change to any value in the snapshot
    // would show as a difference.
    EXPECT_EQ(faceplateSnapshot(instance()), faceplateSnapshot(InProcessPlugin(host).instance()));
    EXPECT_TRUE(flushed().empty());
    activate();
    process();
    // The first block after activation hands the engine one event per parameter, so a queued note
    // would make the list longer than kParamCount.
    EXPECT_EQ(instance().engineEvents().size(), std::size_t(kParamCount));  // no note
    EXPECT_EQ(host.requestFlushCalls() + host.markDirtyCalls(), 0);
}

TEST_F(BridgeTest, AClickAndADragReachTheHostAsGesturesInOrder) {
    activate();
    // A switch click: the page sends begin, value, end.
    call("kvnGesture", {"mono", true});
    EXPECT_EQ(host.requestFlushCalls(), 0);  // a beginning asks for nothing
    call("kvnSet", {"mono", 1});
    call("kvnGesture", {"mono", false});
    // One request comes from the value and one from the gesture's end.
    EXPECT_EQ(host.requestFlushCalls(), 2);
    // A knob drag: one gesture however many values.
    call("kvnGesture", {"cutoff", 1});
    for (const double value : {2000.0, 2400.0, 3000.0}) call("kvnSet", {"cutoff", value});
    call("kvnGesture", {"cutoff", 0});
    // The three drag values arrive separately and in order; they are not merged into the last one.
    EXPECT_EQ(process(), (std::vector<SentEvent>{
                             {CLAP_EVENT_PARAM_GESTURE_BEGIN, kMonoId, 0},
                             {CLAP_EVENT_PARAM_VALUE, kMonoId, 1},
                             {CLAP_EVENT_PARAM_GESTURE_END, kMonoId, 0},
                             {CLAP_EVENT_PARAM_GESTURE_BEGIN, kCutoffId, 0},
                             {CLAP_EVENT_PARAM_VALUE, kCutoffId, 2000},
                             {CLAP_EVENT_PARAM_VALUE, kCutoffId, 2400},
                             {CLAP_EVENT_PARAM_VALUE, kCutoffId, 3000},
                             {CLAP_EVENT_PARAM_GESTURE_END, kCutoffId, 0},
                         }));
    // The engine got the values from the slots.
    EXPECT_EQ(instance().engine()->param(paramIndex("cutoff")), 3000.0f);
}

// The queue holds 2047 records, so the loop fills it exactly. The value and the gesture end that
// follow find no room, yet the value still reaches its slot, because the slot is written
// independently of the queue.
TEST_F(BridgeTest, AFullQueueLosesTheRecordButNotTheValue) {
    for (int i = 0; i < 2047; ++i) call("kvnGesture", {"detune", true});
    call("kvnSet", {"cutoff", 5000});
    EXPECT_EQ(slot("cutoff"), 5000.0f);
    call("kvnGesture", {"cutoff", false});
    EXPECT_EQ(host.requestFlushCalls(), 2);  // asked all the same
    const std::vector<SentEvent> events = flushed();
    ASSERT_EQ(events.size(), 2047u);
    // The newest surviving record is still a detune beginning, so the late records were dropped
    // and did not push out older ones.
    EXPECT_EQ(events.back(), (SentEvent{CLAP_EVENT_PARAM_GESTURE_BEGIN, kParams[paramIndex("detune")].clapId, 0}));
    // Room again.
    call("kvnSet", {"cutoff", 6000});
    EXPECT_EQ(flushed().size(), 1u);
}

TEST_F(BridgeTest, NotesReachTheEngineInRangeOnly) {
    struct NoteCase {
        ordered_json arguments;
        std::vector<EngineEvent> queued;
    };
    constexpr double kVelocity = 100.0 / 127.0;
    // Keys are truncated toward zero before the range check: -0.5 becomes key 0, where rounding
    // down would give -1 and lose the note, and 127.9 becomes 127. The string "64" reads as 0. The
    // page sends no velocity, so each NoteOn gets 100/127.
    const NoteCase cases[] = {
        {{60.9, true}, {{0, EngineEventType::NoteOn, 60, kVelocity}}},
        {{60, false}, {{0, EngineEventType::NoteOff, 60, 0.0}}},
        {{-0.5, 1}, {{0, EngineEventType::NoteOn, 0, kVelocity}}},
        {{127.9, 0}, {{0, EngineEventType::NoteOff, 127, 0.0}}},
        {{"64", true}, {{0, EngineEventType::NoteOn, 0, kVelocity}}},
        {{128, true}, {}},
        {{-1, true}, {}},
        {{1e300, true}, {}},
    };
    activate();
    // Uses up the first block, which carries the initial parameter values, so that the lists
    // compared below hold notes alone.
    process();
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        EXPECT_EQ(call("kvnNote", c.arguments), ordered_json(nullptr));
        process();
        const std::vector<EngineEvent>& events = instance().engineEvents();
        ASSERT_EQ(events.size(), c.queued.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].type, c.queued[i].type);
            EXPECT_EQ(events[i].index, c.queued[i].index);
            EXPECT_EQ(events[i].value, c.queued[i].value);
        }
    }
    // A key from the page sounds.
    call("kvnNote", {57, true});
    host::ProcessBlock block(2, 256);
    float peak = 0.0f;
    // Forty blocks of 256 frames are 10240 frames, about 213 ms at 48 kHz, which gives the note
    // time to rise above the threshold.
    for (int b = 0; b < 40; ++b) {
        block.run(plugin, 256);
        for (std::uint32_t i = 0; i < 256; ++i) peak = std::max(peak, std::abs(block.output.channel(0)[i]));
    }
    EXPECT_GT(peak, 0.01f);
}

TEST_F(BridgeTest, AFullNoteQueueDropsTheNote) {
    // Queued before activation, so no block drains the queue while it fills. The note for key 99
    // is the 2048th and finds no room.
    for (int i = 0; i < 2047; ++i) call("kvnNote", {i % 128, i % 2});
    call("kvnNote", {99, true});
    activate();
    host::ProcessBlock block(2, 256);
    std::vector<EngineEvent> notes;
    // Notes are gathered over three blocks, since engineEvents() describes only the latest one,
    // and the parameter events of the first block are filtered out.
    for (int b = 0; b < 3; ++b) {
        block.run(plugin, 256);
        for (const EngineEvent& e : instance().engineEvents())
            if (e.type == EngineEventType::NoteOn || e.type == EngineEventType::NoteOff) notes.push_back(e);
    }
    ASSERT_EQ(notes.size(), 2047u);
    // The last that fitted: key 2046 % 128, a release.
    EXPECT_EQ(notes.back().index, 126);
    EXPECT_EQ(notes.back().type, EngineEventType::NoteOff);
}

TEST_F(BridgeTest, PresetStateIsStoredAndSavedWithoutAPush) {
    EXPECT_EQ(call("kvnPreset", {"Acid Line", false}), ordered_json(nullptr));
    EXPECT_EQ(host.markDirtyCalls(), 1);
    ordered_json init = snapshot();
    EXPECT_EQ(init["preset"], "Acid Line");
    EXPECT_EQ(init["edited"], false);
    call("kvnPreset", {"Acid Line", true});
    EXPECT_EQ(snapshot()["edited"], true);
    // A null name clears the preset name; further down, the number 2 counts as true and is saved
    // as edited 1.
    call("kvnPreset", {nullptr, 0});
    EXPECT_EQ(snapshot()["preset"], "");
    call("kvnPreset", {"Pad  Wash", 2});
    const std::string saved = plugin.save().value();
    EXPECT_NE(saved.find("\npreset Pad  Wash\nedited 1\n"), std::string::npos);
    // One mark for each of the four kvnPreset calls; taking snapshots and saving add none.
    EXPECT_EQ(host.markDirtyCalls(), 4);
    browser.advance(100ms);
    EXPECT_TRUE(pushes().empty());
}

TEST_F(BridgeTest, HostChangesReachThePageOncePerTimerPeriod) {
    activate();
    host::EventList in;
    // Forty changes fall within one block, at frames 0 to 195, and the last one carries 1039.
    for (int i = 0; i < 40; ++i) in.push(host::paramValueEvent(i * 5, kCutoffId, 1000.0 + i));
    process(&in);
    browser.advance(32ms);
    EXPECT_TRUE(pushes().empty());
    // Completes the 33 ms period. The later advances are whole periods too, 330 ms being ten, so
    // the test stays in step with the timer.
    browser.advance(1ms);
    std::vector<ordered_json> sent = pushes();
    // Forty changes give a single push with the full set of values and the latest cutoff.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["values"].size(), std::size_t(kParamCount));
    EXPECT_EQ(sent[0]["values"]["cutoff"], 1039.0);
    browser.advance(330ms);
    EXPECT_TRUE(pushes().empty());

    // Through the params flush as well, also while hidden.
    ASSERT_TRUE(kGuiExtension.hide(clap()));
    host::EventList flushIn;
    host::EventList flushOut;
    flushIn.push(host::paramValueEvent(0, kMonoId, 1.0));
    flushIn.push(host::paramValueEvent(0, 0xDEADBEEF, 1.0));  // not ours: no refresh for it alone
    plugin.flush(flushIn, flushOut);
    browser.advance(33ms);
    sent = pushes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["values"]["mono"], 1.0);

    flushIn.clear();
    flushIn.push(host::paramValueEvent(0, 0xDEADBEEF, 1.0));
    // A note changes no parameter, so neither event in this list should cause a refresh.
    flushIn.push(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0));
    plugin.flush(flushIn, flushOut);
    browser.advance(33ms);
    EXPECT_TRUE(pushes().empty());
}

TEST_F(BridgeTest, AStateLoadIsPushedAtOnce) {
    const std::string state = "Korvane 0.8.4\npreset Hoover\nedited 1\ncutoff 3500\nhoover 1\n";
    ASSERT_TRUE(plugin.load(state));
    // The clock has not been advanced, so this push came from the load itself and not from the
    // timer.
    std::vector<ordered_json> sent = pushes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["values"]["cutoff"], 3500.0);
    EXPECT_EQ(sent[0]["values"]["hoover"], 1.0);
    // The state text does not mention sustain, which therefore holds its default.
    EXPECT_EQ(sent[0]["values"]["sustain"].get<double>(), double(0.7f));
    EXPECT_EQ(sent[0]["preset"], "Hoover");
    EXPECT_EQ(sent[0]["edited"], true);
}

TEST_F(BridgeTest, AFactoryPresetFromTheHostsBrowserIsPushedAtOnce) {
    // For presets inside the plugin CLAP uses no location, hence the null pointer; the load key
    // alone picks the preset.
    ASSERT_TRUE(kPresetLoadExtension.from_location(clap(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                                   nullptr, "Acid Line"));
    std::vector<ordered_json> sent = pushes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["values"]["acid_filter"], 1.0);
    EXPECT_EQ(sent[0]["preset"], "Acid Line");
    EXPECT_EQ(sent[0]["edited"], false);
}

TEST_F(BridgeTest, APresetNameThatIsNotUtf8ArrivesWithReplacements) {
    ASSERT_TRUE(plugin.load("Korvane 0.8.4\npreset Caf\xE9 \xFF\n"));
    // JSON text has to be valid UTF-8. Each of the two bad bytes becomes one U+FFFD, and the space
    // between them survives.
    ASSERT_EQ(pushes().at(0)["preset"], "Caf\uFFFD \uFFFD");
    EXPECT_EQ(snapshot()["preset"], "Caf\uFFFD \uFFFD");
    // The instance keeps the name as the host gave it.
    EXPECT_EQ(instance().preset().name, "Caf\xE9 \xFF");
}

TEST_F(BridgeTest, RecordsQueuedBeforeTheFaceplateCloses) {
    call("kvnGesture", {"cutoff", 1});
    call("kvnSet", {"cutoff", 700});
    call("kvnNote", {48, 1});
    kGuiExtension.destroy(clap());
    activate();
    const std::vector<SentEvent> events = process();
    // The beginning and the value outlive the faceplate, and closing it adds no gesture end of its
    // own.
    EXPECT_EQ(events.size(), 2u);
    // The note comes last in the block's list, after the initial parameter values.
    EXPECT_EQ(instance().engineEvents().back().index, 48);
}

}  // namespace
}  // namespace korvane::testing
