/*
 * Plays the arpeggiator against a simulated frame clock and compares the notes it sends, with
 * their start and end frames, to lists worked out by hand or by formula. The fixture owns the
 * clock: keys go down and up at the current frame, and running calls the arpeggiator once per
 * frame. Before a call that can send notes, the frame is copied into the recording target, which
 * stamps the notes with it. Fixture tests rely on the arpeggiator starting at 120 beats per
 * minute.
 */
#include "engine/arpeggiator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "named_case.h"

namespace korvane {
namespace {

using testing::operator<<;

using ::testing::ElementsAreArray;

constexpr int C = 60;
constexpr int E = 64;
constexpr int G = 67;

struct Note {
    int key;
    double velocity;
    std::int64_t on;
    std::int64_t off = -1;  // -1 while still sounding
};

// Records the notes the arpeggiator plays, with the frame each started and ended on.
class RecordingTarget : public ArpNoteTarget {
public:
    void noteOn(int key, double velocity) override { notes.push_back({key, velocity, now}); }
    // Closes the notes of this key that are still open, at the current frame. Notes already closed
    // keep their end, and an off for a key that is not sounding changes nothing.
    void noteOff(int key) override {
        for (Note& note : notes)
            if (note.key == key && note.off < 0) note.off = now;
    }

    std::int64_t now = 0;
    std::vector<Note> notes;
};

// Drives the arpeggiator as the engine does, once per frame: a note begins or ends on the
// first whole frame at or after its exact time.
class ArpeggiatorTest : public ::testing::Test {
protected:
    void configure(ArpMode mode, ArpRate rate, int octaves = 1, ArpFeel feel = ArpFeel::Even,
                   double gate = 0.5) {
        // The gate goes before the feel here, the reverse of this helper's own parameters. The
        // default gate of 0.5 makes a 6000-frame step sound for 3000.
        arp.configure(static_cast<double>(mode), static_cast<double>(rate), octaves, gate,
                      static_cast<double>(feel));
    }
    void press(int key, double velocity = 0.8) {
        target.now = frame;
        arp.pressKey(key, velocity, static_cast<double>(frame));
    }
    void release(int key) {
        target.now = frame;
        arp.releaseKey(key);
    }
    // The end frame is excluded and becomes the current frame for the next call. Running from 0 to
    // 4 * 6000 thus plays steps 0 to 3; the one due at 24000 waits for the next run.
    void runTo(std::int64_t end) {
        for (; frame < end; ++frame) {
            target.now = frame;
            arp.advance(static_cast<double>(frame));
        }
    }
    std::vector<int> keys() const {
        std::vector<int> out;
        for (const Note& note : target.notes) out.push_back(note.key);
        return out;
    }
    std::vector<std::int64_t> onsets() const {
        std::vector<std::int64_t> out;
        for (const Note& note : target.notes) out.push_back(note.on);
        return out;
    }

    RecordingTarget target;
    // Must stay below the target: members are initialized in declaration order, and the target is
    // passed in here.
    Arpeggiator arp{target, 48000.0};
    std::int64_t frame = 0;
};

// At 120 beats per minute and 48 kHz a "1/16" step is 6000 frames.
constexpr std::int64_t kSixteenth = 6000;

struct OrderCase {
    std::string name;
    ArpMode mode;
    int octaves;
    std::vector<int> pressed;
    // Also sets the length of the run, one step per entry.
    std::vector<int> expected;
};

class ArpeggiatorOrder : public ArpeggiatorTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ArpeggiatorOrder, PlaysTheHeldKeysInTheModesOrder) {
    const OrderCase& c = GetParam();
    configure(c.mode, ArpRate::Sixteenth, c.octaves);
    // The whole chord goes down at frame 0 before the first advance, so step 0 already chooses
    // among all the keys. That is why "Up" begins with C although E was pressed first.
    for (int key : c.pressed) press(key);
    runTo(static_cast<std::int64_t>(c.expected.size()) * kSixteenth);
    EXPECT_THAT(keys(), ElementsAreArray(c.expected));
}

// In "UpDown" the top and bottom notes sound once at each turn, so n notes give a cycle of 2n - 2.
// Three keys over two octaves make 6 notes and a cycle of 10: entry 10 is C again. Two keys give a
// cycle of 2, a plain alternation.
INSTANTIATE_TEST_SUITE_P(
    Modes, ArpeggiatorOrder,
    ::testing::Values(
        OrderCase{"Up", ArpMode::Up, 1, {E, C, G}, {C, E, G, C, E, G}},
        OrderCase{"AsPlayed", ArpMode::AsPlayed, 1, {E, C, G}, {E, C, G, E, C, G}},
        OrderCase{"Down", ArpMode::Down, 1, {E, C, G}, {G, E, C, G, E, C}},
        OrderCase{"UpTwoOctaves", ArpMode::Up, 2, {G, C}, {C, G, C + 12, G + 12, C, G}},
        OrderCase{"UpDownTwoOctaves",
                  ArpMode::UpDown,
                  2,
                  {C, E, G},
                  {C, E, G, C + 12, E + 12, G + 12, E + 12, C + 12, G, E, C, E, G}},
        OrderCase{"UpDownTwoKeys", ArpMode::UpDown, 1, {C, E}, {C, E, C, E, C}},
        // The lowest note on steps 0, 4, 8 (each beat of "1/16"); the rest cycle between.
        OrderCase{"Pedal", ArpMode::Pedal, 1, {G, E, C}, {C, E, G, E, C, G, E, G, C, E, G, E}},
        OrderCase{"PedalOneKey", ArpMode::Pedal, 1, {E}, {E, E, E, E, E}}),
    [](const auto& info) { return info.param.name; });

// Repeats the arpeggiator's random choice independently: step the state, then take it modulo the
// number of keys. The start value and both constants must match the arpeggiator's, and the
// unsigned state wraps at 32 bits by definition. The key list must not be empty, as the modulo
// would divide by zero.
std::vector<int> lcgChoices(const std::vector<int>& sortedKeys, int count) {
    std::vector<int> out;
    std::uint32_t state = 0x9E3779B9u;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        out.push_back(sortedKeys[state % sortedKeys.size()]);
    }
    return out;
}

TEST_F(ArpeggiatorTest, RandomFollowsItsGeneratorAndRepeatsAfterARestart) {
    configure(ArpMode::Random, ArpRate::Sixteenth);
    const std::vector<int> expected = lcgChoices({C, E, G}, 16);

    // Pressed out of order, while the expected list draws from sorted keys: the order of pressing
    // must not affect the choice.
    for (int key : {G, C, E}) press(key);
    runTo(16 * kSixteenth);
    EXPECT_THAT(keys(), ElementsAreArray(expected));

    for (int key : {G, C, E}) release(key);
    // Three steps pass with no key held. The next press must then restart the generator from its
    // first state, or the second list would differ from the first.
    runTo(frame + 3 * kSixteenth);
    target.notes.clear();
    for (int key : {E, G, C}) press(key);
    runTo(frame + 16 * kSixteenth);
    EXPECT_THAT(keys(), ElementsAreArray(expected));
}

struct StepCase {
    std::string name;
    ArpRate rate;
    double tempo;
    double sampleRate;
    double beatsPerStep;
};

class ArpeggiatorSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(ArpeggiatorSteps, NotesStartAndEndOnTheFrameWhereTheirTimeFalls) {
    const StepCase& c = GetParam();
    RecordingTarget target;
    Arpeggiator arp(target, c.sampleRate);
    arp.setTempo(c.tempo);
    arp.configure(static_cast<double>(ArpMode::Up), static_cast<double>(c.rate), 1, 0.5,
                  static_cast<double>(ArpFeel::Even));
    arp.pressKey(C, 1.0, 0.0);
    // Seconds per beat, times beats per step, times frames per second: 60 / 120 * 0.25 * 48000 =
    // 6000.
    const double step = 60.0 / c.tempo * c.beatsPerStep * c.sampleRate;
    const int steps = 6;
    // Stops before the seventh note is due. At 140 beats per minute six steps take 30857.14
    // frames, so the last frame run is 30857.
    for (std::int64_t f = 0; f < std::ceil(steps * step); ++f) {
        target.now = f;
        arp.advance(static_cast<double>(f));
    }
    ASSERT_EQ(target.notes.size(), static_cast<std::size_t>(steps));
    for (int k = 0; k < steps; ++k) {
        // Each time is computed from k rather than by adding rounded steps, so a rounding error
        // that builds up in the arpeggiator would show. At 5142.857 frames a step, note 1 starts
        // on frame 5143 and ends on 7715, from 7714.29.
        EXPECT_EQ(target.notes[k].on, static_cast<std::int64_t>(std::ceil(k * step))) << k;
        EXPECT_EQ(target.notes[k].off, static_cast<std::int64_t>(std::ceil((k + 0.5) * step))) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ArpeggiatorSteps,
    ::testing::Values(StepCase{"Eighth", ArpRate::Eighth, 120, 48000, 0.5},
                      // 6000 frames a step, notes of 3000 at gate 0.5
                      StepCase{"Sixteenth", ArpRate::Sixteenth, 120, 48000, 0.25},
                      StepCase{"SixteenthTriplet", ArpRate::SixteenthTriplet, 120, 48000, 1.0 / 6},
                      // 3675 frames a step
                      StepCase{"SixteenthTriplet44k", ArpRate::SixteenthTriplet, 120, 44100,
                               1.0 / 6},
                      StepCase{"ThirtySecond", ArpRate::ThirtySecond, 120, 48000, 0.125},
                      // 5142.857... frames a step: the notes fall between frames
                      StepCase{"SixteenthAt140", ArpRate::Sixteenth, 140, 48000, 0.25}),
    [](const auto& info) { return info.param.name; });

TEST_F(ArpeggiatorTest, BreatheRestsAndTiesOverAnElevenStepCycle) {
    configure(ArpMode::Up, ArpRate::Sixteenth, 1, ArpFeel::Breathe);
    press(C);
    runTo(17 * kSixteenth);
    // Of the eleven steps, 2, 6 and 10 are rests, and 4 and 9 are ties that prolong the note
    // before them. Step 11 begins the cycle again, so 11, 12, 14 and 16 repeat 0, 1, 3 and 5.
    const std::vector<int> onSteps = {0, 1, 3, 5, 7, 8, 11, 12, 14, 16};
    const std::vector<int> tiedSteps = {3, 8, 14};  // followed by a tie: 1.5 steps at gate 0.5
    ASSERT_EQ(target.notes.size(), onSteps.size());
    for (std::size_t i = 0; i < onSteps.size(); ++i) {
        const Note& note = target.notes[i];
        const bool tied = std::find(tiedSteps.begin(), tiedSteps.end(), onSteps[i]) !=
                          tiedSteps.end();
        EXPECT_EQ(note.on, onSteps[i] * kSixteenth) << i;
        EXPECT_EQ(note.off, note.on + (tied ? 9000 : 3000)) << i;
    }
}

TEST_F(ArpeggiatorTest, PressingAfterAllWereReleasedRestartsAtThePress) {
    configure(ArpMode::Up, ArpRate::Sixteenth, 1, ArpFeel::Breathe);
    press(C);
    runTo(4 * kSixteenth);  // steps 0, 1 and 3 played, step 2 rested
    release(C);
    // 50001 lies off the old grid of 6000-frame steps, so a first note exactly there shows that
    // the timing restarts as well as the pattern.
    runTo(50001);
    target.notes.clear();
    press(E);
    runTo(50001 + 6 * kSixteenth);
    // The cycle starts again from its beginning: notes, rest, note, tie, note.
    const std::int64_t t0 = 50001;
    EXPECT_THAT(onsets(), ElementsAreArray(std::vector<std::int64_t>{
                              t0, t0 + kSixteenth, t0 + 3 * kSixteenth, t0 + 5 * kSixteenth}));
}

TEST_F(ArpeggiatorTest, ASecondKeyJoinsAtTheNextStepWithoutRestarting) {
    configure(ArpMode::Up, ArpRate::Sixteenth);
    press(C);
    runTo(7000);
    // Falls 1000 frames into the second step. The grid stays put, so the next note comes at 12000
    // and not at 13000.
    press(E);
    runTo(4 * kSixteenth);
    // Note index 2 of [C, E] is C again; E follows.
    EXPECT_THAT(keys(), ElementsAreArray({C, C, C, E}));
    EXPECT_THAT(onsets(), ElementsAreArray(std::vector<std::int64_t>{0, 6000, 12000, 18000}));
}

TEST_F(ArpeggiatorTest, ReleasingTheLastKeyLetsTheNoteEndAtItsOffTime) {
    configure(ArpMode::Up, ArpRate::Sixteenth);
    press(C, 0.25);
    runTo(1000);
    // The release comes 2000 frames before the gate closes. It stops further steps but sends no
    // off itself; the note ends from a later advance, at 3000.
    release(C);
    runTo(5 * kSixteenth);
    ASSERT_EQ(target.notes.size(), 1u);
    EXPECT_EQ(target.notes[0].off, 3000);
    EXPECT_EQ(target.notes[0].velocity, 0.25);
    EXPECT_FALSE(arp.sounding());
    // With no key held and no note sounding nothing is due, which is reported as infinity.
    EXPECT_TRUE(std::isinf(arp.nextBoundary()));
}

TEST_F(ArpeggiatorTest, ResetEndsTheSoundingNoteAtOnce) {
    configure(ArpMode::Up, ArpRate::Sixteenth);
    press(C);
    runTo(1000);
    // Reset sends the off directly, so the clock is set by hand; it would otherwise still read
    // 999, the last frame run.
    target.now = frame;
    arp.reset();
    runTo(3 * kSixteenth);
    // C was never released, so a count of one also shows that reset forgets the held keys.
    ASSERT_EQ(target.notes.size(), 1u);
    EXPECT_EQ(target.notes[0].off, 1000);
}

TEST_F(ArpeggiatorTest, ATempoChangeLengthensTheStepsAfterTheOneScheduled) {
    configure(ArpMode::Up, ArpRate::Sixteenth);
    press(C);
    runTo(3000);
    arp.setTempo(60.0);  // the step at 6000 is already scheduled; the next is 12000 later
    // One frame past 30000, because the end is excluded and the note due there must still play.
    runTo(30001);
    EXPECT_THAT(onsets(), ElementsAreArray(std::vector<std::int64_t>{0, 6000, 18000, 30000}));
}

TEST_F(ArpeggiatorTest, SettingsAreRoundedAndLimited) {
    // Mode 7.2 limits to "Pedal", rate 2.6 rounds to "1/32", 9 octaves limit to 4, gate 3 to 1.
    arp.configure(7.2, 2.6, 9.0, 3.0, 0.0);
    press(C);
    // At 3000 frames a step a beat holds eight steps, so the pedal note returns on step 8. The
    // seven steps between cycle through the three upper octaves.
    runTo(9 * 3000);
    EXPECT_THAT(keys(), ElementsAreArray({C, C + 12, C + 24, C + 36, C + 12, C + 24, C + 36,
                                          C + 12, C}));
    // Gate 1: every note lasts its whole step.
    EXPECT_EQ(target.notes[0].off, 3000);
}

}  // namespace
}  // namespace korvane
