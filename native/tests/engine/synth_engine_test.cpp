/*
 * Drives the whole engine with timed events and inspects its voice slots, the controls its blocks
 * received and the audio it returned. Most tests go through the harness, whose render call applies
 * a list of events and replaces the kept output. A call with zero frames still applies events, and
 * tests use it to set things up or to look at a state before sound follows. Because controls reach
 * the blocks when a segment starts, tests render at least one frame before they expect a changed
 * parameter there.
 */
#include "engine/synth_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dsp/voice.h"
#include "engine_test_support.h"

namespace korvane {
namespace {

using testing::operator<<;

using testing::EngineHarness;
using testing::keyFrequency;
using testing::noteOffEvent;
using testing::noteOnEvent;
using testing::paramEvent;
using testing::tempoEvent;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int C = 60;
constexpr int E = 64;
constexpr int G = 67;

// Samples of the bank.
constexpr int kLaserZap = 5;
constexpr int kSubDrop = 7;  // root key 36
constexpr int kRiser = 8;

// ---- Voice choice ----------------------------------------------------------------------------

class VoiceChoice : public ::testing::Test, public EngineHarness {
protected:
    // Keys 40 to 55 into voices 0 to 15, one frame apart, so voice v is the v-th oldest.
    void holdSixteen() {
        // Spreading the starts over frames 0 to 15 gives each voice its own start time; the block
        // of 64 frames is long enough to contain them.
        std::vector<EngineEvent> events;
        for (int v = 0; v < 16; ++v) events.push_back(noteOnEvent(40 + v, 0.8, v));
        render(64, events);
        for (int v = 0; v < 16; ++v) ASSERT_EQ(engine.voiceSlot(v).key, 40 + v);
    }
};

TEST_F(VoiceChoice, ASeventeenthKeyStealsTheOldestHeldVoiceAfterAOneFrameGap) {
    holdSixteen();
    // No frame passes here, so the test can look between the fall of the gate and the start of the
    // new note: the slot already belongs to key 70 while its controls still describe key 40.
    render(0, {noteOnEvent(70, 0.5)});
    const VoiceSlot& stolen = engine.voiceSlot(0);
    EXPECT_EQ(stolen.key, 70);
    EXPECT_TRUE(stolen.pendingStart);
    EXPECT_EQ(voiceZone(0, "gate"), 0.0f);
    EXPECT_EQ(voiceZone(0, "freq"), keyFrequency(40));  // the new note has not started yet

    // This single frame is rendered with the gate at 0, and the waiting note starts at its end.
    render(1);
    EXPECT_FALSE(stolen.pendingStart);
    EXPECT_EQ(voiceZone(0, "gate"), 1.0f);
    EXPECT_EQ(voiceZone(0, "freq"), keyFrequency(70));
    EXPECT_EQ(voiceZone(0, "gain"), 0.5f);
    // Stealing must touch one slot only; the other fifteen keys play on.
    for (int v = 1; v < 16; ++v) EXPECT_EQ(engine.voiceSlot(v).key, 40 + v);
}

TEST_F(VoiceChoice, TheOldestReleasedVoiceIsReusedBeforeAnyHeldOne) {
    holdSixteen();
    // Voice 5 goes up first, voice 3 later; voice 3 started earlier, so it is the older one.
    render(16, {noteOffEvent(45), noteOffEvent(43, 8)});
    // Both released voices are still in use, as a voice has to be quiet for 1024 frames before it
    // is free. The choice between them goes by start, not by release, so voice 3 comes before
    // voice 5.
    render(16, {noteOnEvent(80)});
    EXPECT_EQ(engine.voiceSlot(3).key, 80);
    render(16, {noteOnEvent(81)});
    EXPECT_EQ(engine.voiceSlot(5).key, 81);
    // Nothing is in release any more. Voices 3 and 5 now carry newer notes, so the oldest held one
    // is voice 0.
    render(16, {noteOnEvent(82)});
    EXPECT_EQ(engine.voiceSlot(0).key, 82);
}

TEST_F(VoiceChoice, TheSameKeyTwiceUsesTwoVoicesAndOneNoteOffReleasesTheOlder) {
    render(32, {noteOnEvent(C), noteOnEvent(C, 0.8, 10)});
    EXPECT_TRUE(engine.voiceSlot(0).keyDown);
    EXPECT_TRUE(engine.voiceSlot(1).keyDown);
    EXPECT_EQ(engine.voiceSlot(1).key, C);

    // One note-off ends one voice, the one that started first. The second C needs a note-off of
    // its own.
    render(32, {noteOffEvent(C)});
    EXPECT_FALSE(engine.voiceSlot(0).keyDown);
    EXPECT_EQ(voiceZone(0, "gate"), 0.0f);
    EXPECT_TRUE(engine.voiceSlot(1).keyDown);
    EXPECT_EQ(voiceZone(1, "gate"), 1.0f);

    render(32, {noteOffEvent(C)});
    EXPECT_FALSE(engine.voiceSlot(1).keyDown);
}

TEST_F(VoiceChoice, ANoteOnWithoutAPositiveVelocityIsANoteOff) {
    render(32, {noteOnEvent(C), noteOnEvent(E)});
    // Not-a-number fails any comparison with 0, so it has to be treated like velocity 0 and not
    // like a note.
    render(32, {noteOnEvent(C, 0.0), noteOnEvent(E, kNaN)});
    EXPECT_FALSE(engine.voiceSlot(0).keyDown);
    EXPECT_FALSE(engine.voiceSlot(1).keyDown);
    EXPECT_EQ(voiceZone(0, "gate"), 0.0f);
    EXPECT_EQ(voiceZone(1, "gate"), 0.0f);
    // The two events released voices and started none.
    EXPECT_EQ(starts(), 2);
}

// ---- Mono ------------------------------------------------------------------------------------

struct MonoStep {
    EngineEvent event;
    int key;       // the key voice 0 plays afterwards
    float gate;    // its gate control
    int starts;    // voice starts so far: a legato change makes none
};

struct MonoCase {
    std::string name;
    // Played in order on one engine, so each step builds on the keys left down by the steps before
    // it.
    std::vector<MonoStep> steps;
};

class MonoSequences : public ::testing::TestWithParam<MonoCase>, public EngineHarness {};

TEST_P(MonoSequences, OneVoiceFollowsTheKeyStack) {
    render(16, {paramEvent("mono", 1.0)});
    for (const MonoStep& step : GetParam().steps) {
        // 64 frames leave room for the one-frame gap before a new attack, so the gate is back at 1
        // when it is checked.
        render(64, {step.event});
        const VoiceSlot& slot = engine.voiceSlot(0);
        EXPECT_EQ(slot.key, step.key);
        EXPECT_EQ(voiceZone(0, "freq"), keyFrequency(step.key));
        EXPECT_EQ(voiceZone(0, "gate"), step.gate);
        EXPECT_EQ(starts(), step.starts);
        // This holds after the last release too: the voice still counts as sounding while its
        // release fades, and 64 frames are too few to free it.
        EXPECT_EQ(soundingVoices(), 1);
    }
}

// In the three-key case the held keys are C, E, G. Letting go of G leaves E as the newest, then E
// leaves C. The voice only changes pitch on the way, so the number of starts stays at 1.
INSTANTIATE_TEST_SUITE_P(
    Sequences, MonoSequences,
    ::testing::Values(
        // Legato up to E, back down to the still-held C, then the voice releases.
        MonoCase{"BackToTheHeldKey",
                 {{noteOnEvent(C), C, 1.0f, 1},
                  {noteOnEvent(E), E, 1.0f, 1},
                  {noteOffEvent(E), C, 1.0f, 1},
                  {noteOffEvent(C), C, 0.0f, 1}}},
        // Releasing a key that is not the last one changes nothing audible.
        MonoCase{"ReleaseTheOlderKeyFirst",
                 {{noteOnEvent(C), C, 1.0f, 1},
                  {noteOnEvent(E), E, 1.0f, 1},
                  {noteOffEvent(C), E, 1.0f, 1},
                  {noteOffEvent(E), E, 0.0f, 1}}},
        // After a release the next key is a new note with a new attack.
        MonoCase{"DetachedNotes",
                 {{noteOnEvent(C), C, 1.0f, 1},
                  {noteOffEvent(C), C, 0.0f, 1},
                  {noteOnEvent(G), G, 1.0f, 2}}},
        MonoCase{"ThreeKeysReturnToTheNewestHeld",
                 {{noteOnEvent(C), C, 1.0f, 1},
                  {noteOnEvent(E), E, 1.0f, 1},
                  {noteOnEvent(G), G, 1.0f, 1},
                  {noteOffEvent(G), E, 1.0f, 1},
                  {noteOffEvent(E), C, 1.0f, 1}}}),
    [](const auto& info) { return info.param.name; });

// ---- Switches --------------------------------------------------------------------------------

struct SwitchCase {
    std::string name;
    std::vector<EngineEvent> before;  // sets the mode the keys are played in
    EngineEvent change;
};

class Switches : public ::testing::TestWithParam<SwitchCase>, public EngineHarness {};

TEST_P(Switches, ChangingMonoOrArpReleasesEverything) {
    const SwitchCase& c = GetParam();
    render(16, c.before);
    // Normal play gives three voices here, while mono and the arpeggiator give one, so the check
    // below asks for at least one.
    render(2000, {noteOnEvent(C), noteOnEvent(E), noteOnEvent(G)});
    ASSERT_GE(soundingVoices(), 1);

    render(64, {c.change});
    // The whole pool is checked, not just the voices that played.
    for (int v = 0; v < engine.voiceCount(); ++v) {
        EXPECT_FALSE(engine.voiceSlot(v).keyDown) << v;
        EXPECT_EQ(voiceZone(v, "gate"), 0.0f) << v;
    }
    EXPECT_FALSE(engine.arpeggiator().sounding());
    // The keys still held before the switch are forgotten: nothing starts again.
    const std::int64_t startsAtSwitch = starts();
    // At 120 beats per minute a sixteenth is 6000 frames, so 20000 frames span several steps. An
    // arpeggiator that still remembered its keys would have started a note by then.
    renderTo(engine.framesRendered() + 20000);
    EXPECT_EQ(starts(), startsAtSwitch);
    for (int v = 0; v < engine.voiceCount(); ++v) EXPECT_FALSE(engine.voiceSlot(v).keyDown) << v;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Switches,
    ::testing::Values(
        SwitchCase{"MonoOn", {}, paramEvent("mono", 1.0)},
        SwitchCase{"MonoOff", {paramEvent("mono", 1.0)}, paramEvent("mono", 0.0)},
        SwitchCase{"ArpOn", {}, paramEvent("arp_on", 1.0)},
        SwitchCase{"ArpOff", {paramEvent("arp_on", 1.0)}, paramEvent("arp_on", 0.0)}),
    [](const auto& info) { return info.param.name; });

// ---- Parameters ------------------------------------------------------------------------------

struct StoredCase {
    const char* id;
    // Sent as a double, as events carry it; the engine keeps a float.
    double sent;
    float stored;
};

TEST(Parameters, StoredValuesAreClampedAndRounded) {
    const std::vector<StoredCase> cases = {
        {"sample", 3.6, 4.0f},          {"arp_octaves", 9.0, 4.0f},   {"cutoff", kNaN, 40.0f},
        {"cutoff", 1e9, 16000.0f},      {"cutoff", -kInf, 40.0f},     {"mono", 0.7, 1.0f},
        {"m1_s1_amt", -0.25, -0.25f},   {"arp_mode", -3.0, 0.0f},     {"lfo1_hz", kInf, 20.0f},
    };
    for (const StoredCase& c : cases) {
        // A new engine for each case keeps one stored value from hiding the next.
        EngineHarness h;
        // Storing happens when the event is applied, so zero frames are enough to read the value
        // back.
        h.render(0, {paramEvent(c.id, c.sent)});
        EXPECT_EQ(h.engine.param(paramIndexByKey(c.id)), c.stored) << c.id << " " << c.sent;
    }
}

TEST(Parameters, IndicesOutsideTheTableAreIgnored) {
    EngineHarness h;
    h.render(16, {{0, EngineEventType::ParamChange, -1, 5.0},
                  {0, EngineEventType::ParamChange, kParamCount, 5.0},
                  {0, EngineEventType::ParamChange, std::numeric_limits<int>::min(), 5.0}});
    // Comparing the complete table also catches a write that landed on some other parameter.
    for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(h.engine.param(i), kParams[i].defaultValue);
}

TEST(Parameters, ValuesReachTheBlocksAtTheNextSegmentStart) {
    EngineHarness h;
    // Gives the blocks their default values first; without a rendered segment there would be
    // nothing to compare the old values with.
    h.render(16);
    // The events are stored, but without a frame no segment starts, so the blocks still show 1800
    // Hz and no reverb.
    h.render(0, {paramEvent("cutoff", 500.0), paramEvent("reverb_mix", 0.4)});
    EXPECT_EQ(h.voiceZone(15, "cutoff"), 1800.0f);
    EXPECT_EQ(h.effectsZone("reverb_mix"), 0.0f);
    h.render(1);
    // Voice 15 has not played a note: controls go to the whole pool, not just to sounding voices.
    EXPECT_EQ(h.voiceZone(15, "cutoff"), 500.0f);
    EXPECT_EQ(h.effectsZone("reverb_mix"), 0.4f);
}

struct DelayCase {
    std::string name;
    std::vector<EngineEvent> events;
    float seconds;
};

class DelayTime : public ::testing::TestWithParam<DelayCase>, public EngineHarness {};

TEST_P(DelayTime, FollowsTheTempoAndTheNoteLength) {
    render(32, GetParam().events);
    // The time is 60 / tempo seconds a beat times the beats of the note. A half note at 120 gives
    // 0.5 * 2 = 1 s. In the last case the unusable tempos leave 90 in force, so the result is 60 /
    // 90 * 0.75 = 0.5 s.
    EXPECT_FLOAT_EQ(effectsZone("delay_seconds"), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Tempos, DelayTime,
    ::testing::Values(
        DelayCase{"DottedEighthAt120", {}, 60.0f / 120 * 0.75f},  // "3/16" by default: 0.375 s
        DelayCase{"HalfAt120", {paramEvent("delay_note", 5.0)}, 1.0f},
        DelayCase{"DottedEighthAt20IsLimited", {tempoEvent(20.0)}, 2.0f},  // 2.25 s wanted
        DelayCase{"SixteenthAt140", {tempoEvent(140.0), paramEvent("delay_note", 0.0)},
                  60.0f / 140 * 0.25f},
        DelayCase{"NonPositiveAndInfiniteTemposAreIgnored",
                  {tempoEvent(90.0), tempoEvent(0.0), tempoEvent(-5.0), tempoEvent(kInf),
                   tempoEvent(kNaN)},
                  60.0f / 90 * 0.75f}),
    [](const auto& info) { return info.param.name; });

// ---- Blocks and events -----------------------------------------------------------------------

TEST(Blocks, AZeroFrameBlockAppliesItsEventsAndRendersNothing) {
    EngineHarness h;
    // Any write to the buffers would replace the 7, so the checks below prove that zero frames
    // means no output.
    float left = 7.0f;
    float right = 7.0f;
    // The tempo event's time lies beyond the empty block, and it must still be applied.
    const EngineEvent events[] = {noteOnEvent(C, 0.8, 0), tempoEvent(100.0, 5)};
    h.engine.render(&left, &right, 0, events, 2);
    EXPECT_EQ(left, 7.0f);
    EXPECT_EQ(right, 7.0f);
    EXPECT_EQ(h.engine.framesRendered(), 0);
    EXPECT_TRUE(h.engine.voiceSlot(0).sounding);
    // An idle voice starts at once, with no frame at gate 0 first, unlike a stolen one.
    EXPECT_EQ(h.voiceZone(0, "freq"), keyFrequency(C));
    EXPECT_EQ(h.engine.tempo(), 100.0);
}

TEST(Blocks, EventsTakeEffectAtTheirFrameAndNeverGoBack) {
    EngineHarness h;
    // The times run 300, 200, 700, out of order and past the end. Events are taken in list order:
    // E is asked for at 200 but starts at 300, after C, and G starts at 512.
    h.render(512, {noteOnEvent(C, 0.8, 300), noteOnEvent(E, 0.8, 200), noteOnEvent(G, 0.8, 700)});
    // Sound before frame 300 would mean that the event for 200 had moved the engine back.
    for (int f = 0; f < 300; ++f) ASSERT_EQ(h.left[f], 0.0f) << f;
    EXPECT_GT(testing::peak(h.left, 300, 428), 1e-4f);
    // The late event was applied at the position already reached, the one past the block's
    // end at its end.
    EXPECT_EQ(h.engine.voiceSlot(1).key, E);
    // C has the first start although E names an earlier frame.
    EXPECT_EQ(h.engine.voiceSlot(0).age, 1);
    EXPECT_EQ(h.engine.voiceSlot(2).key, G);
    // The late event must not stretch the clock beyond the block.
    EXPECT_EQ(h.engine.framesRendered(), 512);
}

TEST(Blocks, NoSampleLeavesTheEngineSubnormal) {
    // Sounds that die away through the smallest floats: the sample layer alone, held past the
    // sample's end while the envelope decays to 0; and an arpeggiated acid line with drive
    // and echoes. Then the release, until the engine falls asleep.
    const std::vector<EngineEvent> patches[] = {
        {paramEvent("sample", kSubDrop), paramEvent("sample_level", 1.0), paramEvent("supersaw", 0.0),
         paramEvent("sub", 0.0), paramEvent("cutoff", 4000), paramEvent("env_amount", 0.0),
         paramEvent("decay", 1.0), paramEvent("sustain", 0.0), noteOnEvent(36), noteOnEvent(C)},
        {paramEvent("acid_filter", 1.0), paramEvent("cutoff", 420), paramEvent("resonance", 0.75),
         paramEvent("env_amount", 0.6), paramEvent("filter_decay", 0.15), paramEvent("attack", 0.001),
         paramEvent("decay", 0.2), paramEvent("sustain", 0.5), paramEvent("release", 0.05),
         paramEvent("drive", 0.4), paramEvent("delay_mix", 0.2), paramEvent("arp_on", 1.0),
         paramEvent("arp_octaves", 2.0), paramEvent("arp_gate", 0.5), paramEvent("sub", 0.0),
         noteOnEvent(36), noteOnEvent(C)},
    };
    // Filters and envelopes run at different coefficients at each rate, so values shrink along
    // different paths.
    for (const int rate : {8000, 48000}) {
        for (const std::vector<EngineEvent>& patch : patches) {
            EngineHarness h(rate);
            int subnormal = 0;
            // The harness overwrites its buffers on each call, so both channels are counted right
            // after each block.
            const auto render = [&](std::vector<EngineEvent> events = {}) {
                h.render(512, std::move(events));
                for (const std::vector<float>* channel : {&h.left, &h.right})
                    for (const float x : *channel) subnormal += std::fpclassify(x) == FP_SUBNORMAL;
            };
            render(patch);
            // About four seconds: 375 blocks at 48000 Hz and 62 at 8000 Hz, long enough for the
            // one-second decay to run its course.
            for (int block = 0; block < 4 * rate / 512; ++block) render();
            render({noteOffEvent(36), noteOffEvent(C)});
            // The limit of about 30 seconds ends the loop even if the engine stays awake; the
            // check after it then reports that.
            for (int block = 0; block < 30 * rate / 512 && !h.engine.asleep(); ++block) render();
            EXPECT_TRUE(h.engine.asleep()) << rate;
            EXPECT_EQ(subnormal, 0) << rate << " Hz, patch " << (&patch - patches);
        }
    }
}

TEST(Blocks, OneBufferForBothChannelsHoldsTheRightChannel) {
    // Width and pan make the channels differ.
    const std::vector<EngineEvent> events = {paramEvent("width", 1.0), paramEvent("lfo1_s1_to", 13),
                                             paramEvent("lfo1_s1_amt", 1.0), noteOnEvent(C)};
    EngineHarness separate;
    separate.render(1000, events);
    EngineHarness shared;
    std::vector<float> buffer(1000, 5.0f);
    // Both pointers name the same memory. The right channel has to be the one that remains, with
    // its samples not mixed with or computed from the overwritten left ones.
    shared.engine.render(buffer.data(), buffer.data(), 1000, events.data(),
                         static_cast<int>(events.size()));
    // If the two channels were equal, the comparison after this would pass whichever one was kept.
    ASSERT_NE(separate.left, separate.right);
    EXPECT_EQ(buffer, separate.right);

    std::vector<float> right(256, 5.0f);
    // The left channel may be absent. The note is still held, so the right one must carry sound,
    // and a peak below the filler value shows that the frames were overwritten.
    shared.engine.render(nullptr, right.data(), 256, nullptr, 0);
    EXPECT_GT(testing::peak(right, 0, 256), 0.0f);
    EXPECT_LT(testing::peak(right, 0, 256), 5.0f);
}

// ---- The retrigger gap, heard at the output --------------------------------------------------

// With the effects at their defaults (no drive, chorus, delay or reverb mixed in) the engine's
// output is the voice sum itself. A single Voice driven by hand with the control values the
// engine is to write must then give the same output, sample for sample.
constexpr int kFirstKey = 57;
constexpr int kSecondKey = 62;

struct GapCase {
    std::string name;
    // Applied before the first note, with no frame rendered.
    std::vector<EngineEvent> setup;
    std::vector<EngineEvent> change;  // at frame 1000, A held since frame 0
    bool gap;                         // the new note starts after one frame at gate 0
};

class RetriggerGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(RetriggerGap, TheVoiceSeesOneFrameOfGateZeroBeforeANewNote) {
    const GapCase& c = GetParam();
    constexpr int A = kFirstKey;
    constexpr int B = kSecondKey;
    // With a single voice the second key has no idle voice to go to, so it must steal.
    EngineHarness h(48000, 1);
    std::vector<float> engineOut;
    h.render(0, c.setup);
    h.render(1000, {noteOnEvent(A, 0.9)});
    // Each render call replaces the harness's buffers, so the first 1000 frames are saved before
    // the next call.
    engineOut.insert(engineOut.end(), h.left.begin(), h.left.end());
    h.render(1000, c.change);
    engineOut.insert(engineOut.end(), h.left.begin(), h.left.end());

    Voice reference;
    reference.initialize(48000);
    Zones zones;
    reference.declareControls(zones);
    // Writes straight into the voice through the address it declared, so the reference must stay
    // where it is. The label must be one the voice knows.
    auto set = [&](const char* label, float v) { *zones.findZone(label) = v; };
    // Just the parameters meant for the voice are copied; the rest have no control in it.
    for (const ParamInfo& p : kParams)
        if (p.target == ParamTarget::VoiceZone) set(p.id, p.defaultValue);
    set("mod-lfo1-hz", 2.0f);  // "1/4" at 120 beats per minute
    set("mod-lfo2-hz", 2.0f);
    set("freq", keyFrequency(A));
    set("gain", 0.9f);
    set("gate", 1.0f);

    std::vector<float> expected;
    // The reference voice gets silence at its input, so what it puts out is its own sound.
    std::vector<float> input(128, 0.0f);
    std::vector<float> left(128), right(128);
    // Controls hold still during one call, so a change has to be made between two calls. The
    // output buffers have 128 frames, which is also the longest run allowed.
    auto run = [&](int frames) {
        const float* in[1] = {input.data()};
        float* out[2] = {left.data(), right.data()};
        reference.process(frames, in, out);
        expected.insert(expected.end(), left.begin(), left.begin() + frames);
    };
    // The engine runs its blocks in slices of at most 128 frames from each segment start.
    for (int start = 0; start < 1000; start += 128) run(std::min(128, 1000 - start));
    // The change opens a new segment, so slicing starts afresh at frame 1000: seven slices of 128
    // frames and one of 104. The first slice alone differs between the cases.
    for (int start = 0; start < 1000; start += 128) {
        const int length = std::min(128, 1000 - start);
        if (start > 0) {
            run(length);
        } else if (c.gap) {
            set("gate", 0.0f);
            // The old pitch and level are still set during this frame; only the gate has fallen.
            // It lets the voice see a falling and then a rising gate, which starts a new attack.
            run(1);
            set("freq", keyFrequency(B));
            set("gain", 0.7f);
            set("gate", 1.0f);
            // The rest of the slice, 127 frames, so that the following slices fall where they do
            // without a gap.
            run(length - 1);
        } else {
            set("freq", keyFrequency(B));  // legato: same gate, same velocity
            run(length);
        }
    }

    // Must be fatal, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(engineOut.size(), expected.size());
    for (std::size_t f = 0; f < expected.size(); ++f) ASSERT_EQ(engineOut[f], expected[f]) << f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetriggerGap,
    ::testing::Values(
        // A one-voice pool: the second key steals the held voice.
        GapCase{"StolenVoice", {}, {noteOnEvent(kSecondKey, 0.7)}, true},
        // Released and pressed again at the same frame: the voice has not seen its gate fall.
        GapCase{"DetachedMonoNotesOnOneFrame",
                {paramEvent("mono", 1.0)},
                {noteOffEvent(kFirstKey), noteOnEvent(kSecondKey, 0.7)},
                true},
        GapCase{"MonoLegato", {paramEvent("mono", 1.0)}, {noteOnEvent(kSecondKey, 0.7)}, false}),
    [](const auto& info) { return info.param.name; });

// ---- Voice freeing, sleep and wake -----------------------------------------------------------

TEST(VoiceFreeing, AReleasedVoiceIsFreeAfter1024QuietFrames) {
    EngineHarness h;
    // A short release, so the voice reaches the quiet threshold early and the loop below stays
    // short.
    h.render(16, {paramEvent("release", 0.01)});
    h.render(2000, {noteOnEvent(C)});
    h.render(1, {noteOffEvent(C)});
    // Frame by frame, so that every frame is its own slice.
    std::int64_t lastLoud = h.engine.framesRendered() - 1;
    std::int64_t freedAt = -1;
    // The frame limit ends the loop if the voice is never freed; freedAt then stays -1 and the
    // comparison fails.
    while (freedAt < 0 && h.engine.framesRendered() < 200000) {
        h.render(1);
        const std::int64_t frame = h.engine.framesRendered() - 1;
        // One channel above the threshold is enough to count the frame as loud.
        if (std::max(std::fabs(h.left[0]), std::fabs(h.right[0])) > 1e-5f) lastLoud = frame;
        if (!h.engine.voiceSlot(0).sounding) freedAt = frame;
    }
    // The count begins on the frame after the last loud one: if that is frame 500, frames 501 to
    // 1524 are the 1024 quiet ones and the voice is free after 1524.
    EXPECT_EQ(freedAt, lastLoud + 1024);
    EXPECT_EQ(h.engine.voiceSlot(0).key, -1);
}

class Sleep : public ::testing::TestWithParam<int> {};

TEST_P(Sleep, TheEngineSleepsAfterTwoSecondsAnd34816QuietFrames) {
    const int rate = GetParam();
    // Only the two seconds grow with the rate; the 34816 frames are fixed. That makes 130816
    // frames at 48000 Hz and 123016 at 44100 Hz.
    const std::int64_t quiet = 2 * static_cast<std::int64_t>(rate) + 34816;
    EngineHarness h(rate);
    // Stopping one frame short proves the exact count: awake here, asleep after one more frame.
    h.renderTo(quiet - 1);
    EXPECT_FALSE(h.engine.asleep());
    h.render(1);
    EXPECT_TRUE(h.engine.asleep());
}

INSTANTIATE_TEST_SUITE_P(Rates, Sleep, ::testing::Values(48000, 44100));

TEST(Sleep, ANoteWakesTheEngineInTheSliceWhereItStarts) {
    EngineHarness h;
    h.render(16, {paramEvent("lfo1_mode", 1.0)});  // a free LFO keeps running while asleep
    // The 16 extra frames allow for the setup block, in case its parameter change restarts the
    // quiet count.
    h.renderTo(2 * 48000 + 34816 + 16);
    ASSERT_TRUE(h.engine.asleep());
    const double phase = h.engine.modulatedValue(lfoPhaseEntry(0));
    h.render(512);
    for (float v : h.left) ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(h.engine.asleep());
    // Two cycles a second move the phase by 512 * 2 / 48000, about 0.021. From about 0.451 that
    // does not reach 1, so no wrap has to be allowed for.
    EXPECT_NEAR(h.engine.modulatedValue(lfoPhaseEntry(0)), phase + 512 * 2.0 / 48000, 1e-9);

    // The first 300 frames must stay exactly 0, and the sound must be there within the 128 frames
    // after the note.
    h.render(512, {noteOnEvent(C, 0.8, 300)});
    EXPECT_FALSE(h.engine.asleep());
    for (int f = 0; f < 300; ++f) ASSERT_EQ(h.left[f], 0.0f) << f;
    EXPECT_GT(testing::peak(h.left, 300, 428), 1e-4f);
}

TEST(Sleep, AnEffectsControlChangeWakesTheEngine) {
    EngineHarness h;
    h.renderTo(2 * 48000 + 34816);
    ASSERT_TRUE(h.engine.asleep());
    h.render(16, {paramEvent("reverb_size", 0.2)});
    EXPECT_FALSE(h.engine.asleep());
    // Waking starts the quiet count again, so the full time has to pass before the next sleep.
    h.renderTo(h.engine.framesRendered() + 2 * 48000 + 34816);
    ASSERT_TRUE(h.engine.asleep());
    // The delay time follows the tempo, from 0.375 s to 0.45 s here, so a tempo event reaches the
    // effects like a changed control.
    h.render(16, {tempoEvent(100.0)});  // a new delay time
    EXPECT_FALSE(h.engine.asleep());
}

// ---- Sample layer ----------------------------------------------------------------------------


struct SpeedCase {
    std::string name;
    // At 1 the playing speed follows the key, at 0 the key is ignored.
    double tracking;
    int key;
    double ratio;  // of the recorded speed
};

class SampleSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SampleSpeed, FollowsTheKeyWhenTracked) {
    const SpeedCase& c = GetParam();
    EngineHarness h;
    h.render(16, {paramEvent("sample", kSubDrop), paramEvent("sample_track", c.tracking)});
    h.render(1000, {noteOnEvent(c.key)});
    // Source frames for each output frame: the recording's rate over the engine's, times the key
    // ratio. Key 48 is twelve above root 36, so tracking doubles it.
    const double increment = kSampleBank[kSubDrop].sampleRate / 48000.0 * c.ratio;
    const VoiceSlot& slot = h.engine.voiceSlot(0);
    EXPECT_DOUBLE_EQ(slot.sampleIncrement, increment);
    // The position is a running sum of a thousand steps, so it gets a small tolerance for
    // rounding, while the increment itself is compared more strictly.
    EXPECT_NEAR(slot.samplePosition, 1000 * increment, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Keys, SampleSpeed,
                         ::testing::Values(SpeedCase{"OctaveAboveRoot", 1.0, 48, 2.0},
                                           SpeedCase{"RootKey", 1.0, 36, 1.0},
                                           SpeedCase{"FifthBelowRoot", 1.0, 29,
                                                     std::pow(2.0, -7.0 / 12.0)},
                                           SpeedCase{"Untracked", 0.0, 48, 1.0}),
                         [](const auto& info) { return info.param.name; });

TEST(SampleLayer, EndsWhenTheReadPositionReachesTheLastFrame) {
    EngineHarness h;
    h.render(16, {paramEvent("sample", kLaserZap)});
    const double increment = 44100.0 / 48000.0;  // root key 60 at its recorded speed
    const auto last = static_cast<double>(kSampleBank[kLaserZap].frameCount - 1);
    // Number of output frames until the position reaches the last source frame: 19844 / 0.91875 is
    // about 21598.9, so 21599.
    const auto endFrame = static_cast<std::int64_t>(std::ceil(last / increment));
    h.render(0, {noteOnEvent(60)});
    h.renderTo(16 + endFrame);
    // The position is now about 19844.08, past the last frame, but the end has not been noticed
    // yet. That happens when the next frame is to be read, hence the extra frame before the check
    // for -1.
    EXPECT_GE(h.engine.voiceSlot(0).samplePosition, last);
    h.render(1);
    EXPECT_EQ(h.engine.voiceSlot(0).samplePosition, -1.0);
}

TEST(SampleLayer, ASampleChangeMidNoteKeepsThePositionAndStopsBeyondTheEnd) {
    EngineHarness h;
    h.render(16, {paramEvent("sample", kRiser)});
    h.render(0, {noteOnEvent(60)});
    h.renderTo(16 + 10000);
    const double before = h.engine.voiceSlot(0).samplePosition;
    h.render(100, {paramEvent("sample", kSubDrop)});  // 44100 frames: still inside
    // About 9187 source frames in, the new sample is read on from the same place and not from its
    // start.
    EXPECT_NEAR(h.engine.voiceSlot(0).samplePosition, before + 100 * 44100.0 / 48000, 1e-9);
    h.renderTo(16 + 30000);
    // The position is about 27562 by now, beyond the 19845 frames of this sample, so the layer
    // must stop and not read past the data.
    h.render(1, {paramEvent("sample", kLaserZap)});  // 19845 frames: beyond its end
    EXPECT_EQ(h.engine.voiceSlot(0).samplePosition, -1.0);
}

TEST(Parameters, ANoteStartsWithTheValuesInEffectAtItsFrame) {
    EngineHarness h;
    // At the first frame after construction, with the block's values sent before it.
    h.render(64, {paramEvent("sample", kSubDrop), paramEvent("sample_track", 1.0),
                  paramEvent("lfo1_mode", 1.0), noteOnEvent(48)});
    EXPECT_DOUBLE_EQ(h.engine.voiceSlot(0).sampleIncrement,
                     kSampleBank[kSubDrop].sampleRate / 48000.0 * 2.0);
    // The note stays held, so the next one gets voice 1, and the free LFO has time to move away
    // from phase 0.
    h.renderTo(10000);
    // Inside a block, after values at the same frame: the free LFO switched to "Note" starts
    // the note's cycle from the beginning.
    ASSERT_GT(h.engine.modulatedValue(lfoPhaseEntry(0)), 0.0);
    // The three events share frame 10, so their order in the list decides: the note comes last and
    // must see the two changes before it.
    h.render(64, {paramEvent("lfo1_mode", 0.0, 10), paramEvent("sample", kLaserZap, 10),
                  noteOnEvent(60, 0.8, 10)});
    EXPECT_EQ(h.voiceZone(1, "mod-lfo1-phase"), 0.0f);
    EXPECT_DOUBLE_EQ(h.engine.voiceSlot(1).sampleIncrement, 44100.0 / 48000.0 * std::pow(2.0, 0.0));
}

// ---- Arpeggiator in the engine ---------------------------------------------------------------

class EngineArp : public ::testing::Test, public EngineHarness {
protected:
    void SetUp() override {
        // The tests below expect steps at plain multiples of the step length, so the feel is set
        // to 0 first.
        render(0, {paramEvent("arp_on", 1.0), paramEvent("arp_feel", 0.0)});
    }
    // The voice playing the newest note.
    const VoiceSlot& newest() const {
        int best = 0;
        // Ages count voice starts, so the largest one marks the latest note. Before any start this
        // answers voice 0.
        for (int v = 1; v < engine.voiceCount(); ++v)
            if (engine.voiceSlot(v).age > engine.voiceSlot(best).age) best = v;
        return engine.voiceSlot(best);
    }
};

TEST_F(EngineArp, NotesStartAndEndOnTheFrameWhereTheirTimeFalls) {
    render(0, {tempoEvent(140.0), noteOnEvent(C)});
    const double step = 60.0 / 140.0 * 0.25 * 48000;  // "1/16": 5142.857 frames
    for (int k = 0; k < 6; ++k) {
        // An event between two frames takes effect on the later one. Step 1 falls at 5142.857 and
        // starts on frame 5143; its note ends at 7714.29, so on frame 7715.
        const auto on = static_cast<std::int64_t>(std::ceil(k * step));
        const auto off = static_cast<std::int64_t>(std::ceil((k + 0.5) * step));
        renderTo(on);
        // renderTo stops before the named frame, so the note has not started yet; one more frame
        // must bring it. For k 0 this means that the key alone has started nothing.
        EXPECT_EQ(starts(), k) << k;
        renderTo(on + 1);
        EXPECT_EQ(starts(), k + 1) << k;
        EXPECT_EQ(newest().key, C);
        renderTo(off);
        EXPECT_TRUE(newest().keyDown) << k;
        renderTo(off + 1);
        EXPECT_FALSE(newest().keyDown) << k;
    }
}

TEST_F(EngineArp, AMacroOnTheGateLengthensTheNextNotes) {
    // Macro 1 slot 1 on arp_gate (choice 27), +0.5 of its 0.05..1 range at macro 1.
    render(16, {paramEvent("m1_s1_to", 27), paramEvent("m1_s1_amt", 0.5), paramEvent("macro1", 1.0),
                noteOnEvent(C)});
    // 0.5 + 0.5 * 0.95 is 0.975, so the note lasts 5850 of the step's 6000 frames. The numbers go
    // through float first, as the table stores them, because rounding up to a frame could
    // otherwise turn a tiny difference into a whole frame.
    const double gate = double{0.5f} + double{0.5f} * (double{1.0f} - double{0.05f});
    const auto off = static_cast<std::int64_t>(std::ceil(gate * 6000));
    renderTo(off);
    EXPECT_TRUE(newest().keyDown);
    renderTo(off + 1);
    EXPECT_FALSE(newest().keyDown);
}

TEST_F(EngineArp, KeysGoToTheArpeggiatorNotToTheVoices) {
    // The keys arrive as C, G, E, so finding E in second place shows that the order is by pitch
    // and not by time pressed.
    render(100, {noteOnEvent(C), noteOnEvent(G, 0.8, 10), noteOnEvent(E, 0.8, 20)});
    EXPECT_EQ(starts(), 1);
    // Frame 6000 is where the second sixteenth falls at 120 beats per minute; it has to be
    // rendered for the note to exist.
    renderTo(6000 + 1);
    EXPECT_EQ(starts(), 2);
    EXPECT_EQ(newest().key, E);  // "Up": C, E, G
    render(16, {testing::allNotesOffEvent()});
    EXPECT_FALSE(newest().keyDown);
    // Further steps would fall at 12000, 18000 and 24000, so an unchanged count means the held
    // keys were dropped too.
    renderTo(30000);
    EXPECT_EQ(starts(), 2);
}

// ---- Modulation in the engine ----------------------------------------------------------------

TEST(EngineModulation, MacrosMoveTheControlsNotTheStoredValues) {
    EngineHarness h;
    h.render(16, {paramEvent("macro1", 1.0), paramEvent("macro2", 0.5)});
    const auto cutoff = static_cast<float>(1800.0 * std::pow(400.0, double{0.3f}));
    const auto resonance = static_cast<float>(double{0.2f} + double{0.15f} * double{0.98f});
    // No note has been played, so this also shows that idle voices are kept up to date and ready
    // to start.
    for (int v = 0; v < 16; ++v) {
        EXPECT_FLOAT_EQ(h.voiceZone(v, "cutoff"), cutoff) << v;  // about 10862 Hz
        EXPECT_FLOAT_EQ(h.voiceZone(v, "resonance"), resonance) << v;  // 0.347
    }
    EXPECT_FLOAT_EQ(h.effectsZone("drive"), 0.3f);
    // The stored value is the base each calculation starts from. Writing the moved value back
    // would make the cutoff climb further with each segment.
    EXPECT_EQ(h.engine.param(paramIndexByKey("cutoff")), 1800.0f);

    h.render(16, {paramEvent("macro1", 0.0)});
    // With the macro back at 0 the control returns to exactly the stored value.
    EXPECT_EQ(h.voiceZone(3, "cutoff"), 1800.0f);
}

TEST(EngineModulation, LfoControlsReachEveryVoiceAndFollowTheTempo) {
    EngineHarness h;
    h.render(16, {tempoEvent(140.0), paramEvent("lfo1_s1_amt", 0.7), paramEvent("lfo1_s2_to", 2),
                  paramEvent("lfo1_s2_amt", 0.6), paramEvent("lfo2_shape", 4),
                  paramEvent("lfo2_mode", 2)});
    for (int v = 0; v < 16; ++v) {
        EXPECT_FLOAT_EQ(h.voiceZone(v, "mod-lfo1-hz"), 140.0f / 60.0f) << v;
        EXPECT_EQ(h.voiceZone(v, "mod-l1-t1"), 1.0f) << v;  // 0.7 + 0.6 on "Cutoff", limited
        EXPECT_EQ(h.voiceZone(v, "mod-lfo2-shape"), 4.0f) << v;
        EXPECT_EQ(h.voiceZone(v, "mod-lfo2-once"), 1.0f) << v;
    }
    // The tempo changes in the middle of the block, so a new segment starts at frame 8 and brings
    // 90 / 60 = 1.5 Hz to the voices.
    h.render(16, {tempoEvent(90.0, 8)});
    EXPECT_FLOAT_EQ(h.voiceZone(9, "mod-lfo1-hz"), 1.5f);
    EXPECT_EQ(h.engine.modulatedValue(lfoRateEntry(0)), 1.5);
}

TEST(EngineModulation, FreeLfoNotesHalfACycleApartStartHalfACycleApart) {
    EngineHarness h;
    // "1/4" at 120 beats per minute: 2 Hz, a cycle of 24000 frames.
    h.render(0, {paramEvent("lfo1_mode", 1.0), paramEvent("lfo2_mode", 1.0),
                 paramEvent("lfo2_rate", 11.0), paramEvent("lfo2_hz", 0.5)});
    h.render(512, {noteOnEvent(C, 0.8, 100)});
    // The second note comes 12000 frames after the first, half of LFO 1's cycle of 24000.
    h.renderTo(12100);
    h.render(16, {noteOnEvent(E)});
    // In the same 12000 frames, LFO 2 at 0.5 Hz covers 0.125 of a cycle.
    const double lfo2 = 12000 * 0.5 / 48000;
    // The phase control holds where the LFO stood when the note began, so voice 0 still shows its
    // value from frame 100. It is not 0 because a free LFO runs from the first frame on, with or
    // without notes.
    EXPECT_NEAR(h.voiceZone(0, "mod-lfo1-phase"), 100 * 2.0 / 48000, 1e-6);
    EXPECT_NEAR(h.voiceZone(1, "mod-lfo1-phase"), 100 * 2.0 / 48000 + 0.5, 1e-6);
    EXPECT_NEAR(h.voiceZone(1, "mod-lfo2-phase") - h.voiceZone(0, "mod-lfo2-phase"), lfo2, 1e-6);

    // In "Note" mode every note starts its cycle from the beginning.
    h.render(16, {paramEvent("lfo1_mode", 0.0)});
    // The mode change came in the block before, so this note starts with "Note" mode already in
    // effect.
    h.render(16, {noteOnEvent(G)});
    EXPECT_EQ(h.voiceZone(2, "mod-lfo1-phase"), 0.0f);
}

}  // namespace
}  // namespace korvane
