/*
 * Runs the macro and LFO arithmetic on plain value arrays, without an engine. Each test fills the
 * array with the table's defaults, overwrites a few entries by id, calls the function under test
 * and compares the result. Macros change the array in place, while the LFO step returns a separate
 * set of controls and also writes phase and rate back into the array. Tests that follow a phase
 * over several calls must therefore keep passing the same array.
 */
#include "engine/modulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "named_case.h"

namespace korvane {
namespace {

using testing::operator<<;

// The braces zero the array before the loop copies the table, so entries outside the parameter
// range, if any, start at 0 instead of holding leftovers.
ModulatedValues defaults() {
    ModulatedValues values{};
    for (int i = 0; i < kParamCount; ++i) values[i] = kParams[i].defaultValue;
    return values;
}

// The id must exist: the lookup answers -1 for an unknown key, and the result is used as an index
// as it is.
double& at(ModulatedValues& values, const char* id) { return values[paramIndexByKey(id)]; }

// The table's own values, widened as the engine widens them.
double value(const char* id, float ParamInfo::*field) {
    // Widening the stored float matters for the 1e-9 tolerance below: 0.3f is about 0.300000012 as
    // a double, a relative difference of 4e-8 from the literal 0.3.
    return static_cast<double>(kParams[paramIndexByKey(id)].*field);
}
double defaultOf(const char* id) { return value(id, &ParamInfo::defaultValue); }
double minOf(const char* id) { return value(id, &ParamInfo::minValue); }
double maxOf(const char* id) { return value(id, &ParamInfo::maxValue); }

using Settings = std::vector<std::pair<const char*, double>>;

struct MacroCase {
    std::string name;
    // Written over the defaults before the macros run; the case expects these entries to survive
    // too, unless it lists them again as expected.
    Settings settings;
    Settings expected;  // every other parameter keeps its value
};

class Macros : public ::testing::TestWithParam<MacroCase> {};

TEST_P(Macros, MoveTheirTargetsAndNothingElse) {
    const MacroCase& c = GetParam();
    ModulatedValues values = defaults();
    for (const auto& [id, v] : c.settings) at(values, id) = v;
    // Copied after the settings and before the macros, so any entry a case does not name is
    // expected to come through unchanged.
    ModulatedValues expected = values;
    for (const auto& [id, v] : c.expected) at(expected, id) = v;

    applyMacros(values);
    // The tolerance is relative to the expected value, so a parameter expected at 0 must be
    // exactly 0.
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-9 * std::fabs(expected[i])) << kParams[i].id;
}

// Macro target choices: 2 detune, 9 cutoff, 10 resonance, 19 drive, 28 lfo1_hz.
INSTANTIATE_TEST_SUITE_P(
    Examples, Macros,
    ::testing::Values(
        // Slot 1 moves cutoff by 0.3 of its 400:1 range in octaves; slot 2 moves resonance by
        // 0.15 of its range.
        MacroCase{"DefaultMacro1AtOne",
                  {{"macro1", 1.0}},
                  {{"cutoff", 1800.0 * std::pow(400.0, defaultOf("m1_s1_amt"))},  // ~10862 Hz
                   {"resonance", defaultOf("resonance") + defaultOf("m1_s2_amt") * maxOf("resonance")}}},
        MacroCase{"DefaultMacro2AtHalf",
                  {{"macro2", 0.5}},
                  {{"drive", defaultOf("m2_s1_amt") * 0.5},
                   {"detune", defaultOf("detune") + defaultOf("m2_s2_amt") * 0.5}}},
        MacroCase{"TwoSlotsOnCutoffStopAtTheTop",
                  {{"macro1", 1.0}, {"m1_s1_amt", 1.0}, {"m1_s2_to", 9.0}, {"m1_s2_amt", 1.0}},
                  {{"cutoff", maxOf("cutoff")}}},
        MacroCase{"NegativeDepthReachesTheBottom",
                  {{"macro1", 1.0}, {"m1_s1_amt", -1.0}, {"m1_s2_amt", 0.0}},
                  {{"cutoff", minOf("cutoff")}}},
        // Each slot is limited before the next: 0 + 1 + 1 stops at 1, then -0.5 gives 0.5
        // (limiting only at the end would give 1).
        MacroCase{"EachSlotIsLimitedBeforeTheNext",
                  {{"macro1", 1.0}, {"m1_s1_to", 19.0}, {"m1_s1_amt", 1.0}, {"m1_s2_to", 19.0},
                   {"m1_s2_amt", 1.0}, {"macro2", 1.0}, {"m2_s1_amt", -0.5}, {"m2_s2_amt", 0.0}},
                  {{"drive", 0.5}}},
        // From 2 Hz, half of the 400:1 range up would be 40 Hz: limited to 20 Hz.
        MacroCase{"LfoSpeedIsLimitedToItsRange",
                  {{"macro1", 1.0}, {"m1_s1_to", 28.0}, {"m1_s1_amt", 0.5}, {"m1_s2_amt", 0.0}},
                  {{"lfo1_hz", maxOf("lfo1_hz")}}},
        MacroCase{"MacrosAtZeroDoNothing", {}, {}},
        MacroCase{"OffTargetsAndZeroDepthsDoNothing",
                  {{"macro1", 1.0}, {"m1_s1_to", 0.0}, {"m1_s2_amt", 0.0}},
                  {}}),
    [](const auto& info) { return info.param.name; });

// Full macro and depth -1 ask for a whole range downwards, so any start inside the range ends on
// the minimum. A label in the wrong place would leave the named parameter away from its minimum.
// Choice 0 is skipped because it means off.
TEST(Macros, MacroTargetsNameTheParametersByTheirIds) {
    // Choice c of a macro slot moves the parameter whose id is label c.
    for (int c = 1; c < static_cast<int>(std::size(kMacroTargetChoices)); ++c) {
        // Fresh values for each choice, so a parameter pushed down in one pass cannot disturb the
        // next.
        ModulatedValues values = defaults();
        at(values, "macro4") = 1.0;
        at(values, "m4_s1_to") = c;
        at(values, "m4_s1_amt") = -1.0;
        applyMacros(values);
        const int target = paramIndexByKey(kMacroTargetChoices[c]);
        // Exact equality works because the limit puts the table's own minimum in place of the
        // computed value.
        EXPECT_EQ(values[target], kParams[target].minValue) << kMacroTargetChoices[c];
    }
}

// The array is local, so the phase and rate that resolveLfos writes back are lost here. Tests that
// look at them call resolveLfos on an array of their own.
ResolvedLfos resolve(const Settings& settings, double tempo) {
    ModulatedValues values = defaults();
    for (const auto& [id, v] : settings) at(values, id) = v;
    return resolveLfos(values, tempo);
}

// The LFO number counts from 0, so 1 reads the controls of the parameters named lfo2.
float control(const ResolvedLfos& lfos, int lfo, LfoControl c) {
    return lfos.controls[lfoControlIndex(lfo, c)];
}

struct RateCase {
    std::string name;
    // Position in the list of rates: 4 is a quarter note, and 11 hands over to the free speed in
    // Hz.
    double rateChoice;
    double tempo;
    double expectedHz;
};

class LfoRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(LfoRates, FollowTheTempoOrTheFreeSpeed) {
    const RateCase& c = GetParam();
    // The free speed is set to 0.3 Hz in each case, so the note-length cases also show that it is
    // ignored while a tempo rate is chosen.
    const ResolvedLfos lfos = resolve({{"lfo2_rate", c.rateChoice}, {"lfo2_hz", 0.3}}, c.tempo);
    EXPECT_FLOAT_EQ(control(lfos, 1, LfoControl::Hz), static_cast<float>(c.expectedHz));
}

// The speed is beats per second divided by beats per cycle. A quarter triplet lasts 2/3 of a beat,
// so 120 beats per minute give 2 / (2/3) = 3 Hz. A thirty-second at 180 gives 3 * 8 = 24 Hz, above
// the 20 Hz at which a free speed stops.
INSTANTIATE_TEST_SUITE_P(
    Rates, LfoRates,
    ::testing::Values(RateCase{"FourBars", 0, 120, 0.125},  // one cycle in 16 beats
                      RateCase{"Quarter", 4, 120, 2.0},
                      RateCase{"QuarterAt140", 4, 140, 140.0 / 60.0},
                      RateCase{"QuarterTriplet", 5, 120, 3.0},
                      RateCase{"SixteenthTriplet", 9, 120, 12.0},
                      RateCase{"ThirtySecondIsNotLimited", 10, 180, 24.0},
                      RateCase{"Free", 11, 120, 0.3}),
    [](const auto& info) { return info.param.name; });

// Two slots on cutoff ask for 0.7 + 0.6 = 1.3 and stop at 1; two on pitch give 0.7 - 0.2 = 0.5, so
// signs count in the sum.
TEST(LfoControls, SlotsOnOneTargetAddUpAndAreLimited) {
    // LFO target choices: 1 pitch, 2 cutoff, 13 pan.
    const ResolvedLfos lfos = resolve({{"lfo1_s1_to", 2},
                                      {"lfo1_s1_amt", 0.7},
                                      {"lfo1_s2_to", 2},
                                      {"lfo1_s2_amt", 0.6},
                                      {"lfo1_s3_to", 1},
                                      {"lfo1_s3_amt", 0.7},
                                      {"lfo1_s4_to", 1},
                                      {"lfo1_s4_amt", -0.2},
                                      {"lfo2_s1_to", 13},
                                      {"lfo2_s1_amt", -0.4}},
                                     120);
    // Target t belongs to choice t + 1: cutoff, choice 2, is t 1, and pan, choice 13, is t 12. The
    // other depths must stay 0, which shows that one LFO's slots do not leak into the other.
    for (int t = 0; t < kLfoTargetCount; ++t) {
        const float expected1 = t == 1 ? 1.0f : t == 0 ? 0.5f : 0.0f;
        const float expected2 = t == 12 ? -0.4f : 0.0f;
        EXPECT_FLOAT_EQ(lfos.controls[depthControlIndex(0, t)], expected1) << t;
        EXPECT_FLOAT_EQ(lfos.controls[depthControlIndex(1, t)], expected2) << t;
    }
}

TEST(LfoControls, ModeShapeAndStartPhase) {
    ModulatedValues values = defaults();
    at(values, "lfo1_mode") = 1;  // "Free"
    at(values, "lfo1_shape") = 6;
    at(values, "lfo2_mode") = 2;  // "Once"
    // Both phases are seeded away from 0, so keeping the one and clearing the other can be told
    // apart.
    values[lfoPhaseEntry(0)] = 0.25;
    values[lfoPhaseEntry(1)] = 0.75;
    ResolvedLfos lfos = resolveLfos(values, 120);

    EXPECT_TRUE(lfos.free[0]);
    EXPECT_EQ(lfos.startPhase[0], 0.25);  // new notes join the running phase
    EXPECT_EQ(control(lfos, 0, LfoControl::Shape), 6.0f);
    EXPECT_EQ(control(lfos, 0, LfoControl::Once), 0.0f);
    EXPECT_FALSE(lfos.free[1]);
    EXPECT_EQ(lfos.startPhase[1], 0.0);  // every note starts its cycle from the beginning
    EXPECT_EQ(values[lfoPhaseEntry(1)], 0.0);
    EXPECT_EQ(control(lfos, 1, LfoControl::Once), 1.0f);
    // The resolved speed is written back as well: a quarter note at 120 beats per minute is 2 Hz.
    EXPECT_EQ(values[lfoRateEntry(0)], 2.0);

    // Leaving "Free" resets the running phase; coming back starts it from 0.
    at(values, "lfo1_mode") = 0;
    // The reset happens inside this call, so the mode has to be resolved once while it is not
    // "Free"; the 0.25 seeded above is then gone for good.
    lfos = resolveLfos(values, 120);
    EXPECT_EQ(values[lfoPhaseEntry(0)], 0.0);
    at(values, "lfo1_mode") = 1;
    lfos = resolveLfos(values, 120);
    EXPECT_EQ(lfos.startPhase[0], 0.0);
}

TEST(LfoControls, FreePhasesAdvanceWithTheFramesAndWrap) {
    ModulatedValues values = defaults();
    at(values, "lfo1_mode") = 1;
    // Choice 11 makes the LFO use its own speed; with a note length chosen, the 3 Hz below would
    // have no effect.
    at(values, "lfo1_rate") = 11;
    at(values, "lfo1_hz") = 3.0;
    ResolvedLfos lfos = resolveLfos(values, 120);

    advanceFreeLfos(values, lfos, 12000, 48000);  // 0.75 of a cycle at 3 Hz
    EXPECT_NEAR(lfos.startPhase[0], 0.75, 1e-12);
    advanceFreeLfos(values, lfos, 8000, 48000);  // another 0.5: wraps to 0.25
    // The array entry and the start phase must move together: the entry is what the next
    // resolveLfos continues from, the start phase is what a new note takes.
    EXPECT_NEAR(values[lfoPhaseEntry(0)], 0.25, 1e-12);
    EXPECT_NEAR(lfos.startPhase[0], 0.25, 1e-12);
    EXPECT_EQ(values[lfoPhaseEntry(1)], 0.0);  // LFO 2 in "Note" mode does not run
}

TEST(LfoControls, LabelsFollowTheVoiceControlNames) {
    const auto labels = modControlLabels();
    EXPECT_EQ(labels[0], "mod-lfo1-shape");
    EXPECT_EQ(labels[lfoControlIndex(1, LfoControl::Phase)], "mod-lfo2-phase");
    EXPECT_EQ(labels[depthControlIndex(0, 0)], "mod-l1-t0");
    EXPECT_EQ(labels[depthControlIndex(1, 12)], "mod-l2-t12");
    // The depths of the second LFO close the list, so the last index and its last target name the
    // same control. LFOs count from 1 in the labels, targets from 0.
    EXPECT_EQ(labels[kModControlCount - 1], "mod-l2-t12");
}

}  // namespace
}  // namespace korvane
