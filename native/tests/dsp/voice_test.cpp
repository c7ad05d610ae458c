// The Voice block through its dsp interface: declared controls, rate, and sound behaviour seen
// at its outputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "alloc_counter.h"
#include "dsp/voice.h"
#include "dsp/zones.h"
#include "voice_rig.h"

namespace korvane {
namespace {

// Drives a complete voice through its labelled controls and judges it by the interleaved left and
// right samples it returns. A recording interface captures the declarations and checks them
// against a table, while the sound tests set zones on a VoiceRig and then render. Where a gain is
// measured, a probe is divided by a reference with the same source and filter, so that what both
// share cancels out; the two must therefore render the same frames from the same starting point.
// Other tests compare two renders bit for bit, which works because a new voice with the same
// settings repeats its output exactly.
constexpr int kRate = 48000;

// Records every declaration a block makes.
struct RecordingUi : UI {
    struct Control {
        std::string label, kind;
        // Points at the voice's own cell for the control, so it can be used only while that voice
        // exists.
        float* zone;
        float init, min, max, step;
    };
    // Openings are stored by label and closings as the word "close", so one list shows both the
    // nesting and its order.
    std::vector<std::string> groups;
    std::vector<Control> controls;
    void openGroup(const char* label) override { groups.push_back(label); }
    void closeGroup() override { groups.push_back("close"); }
    void addButton(const char* label, float* zone) override {
        // A button is declared without a range, so 0, 0, 1, 1 are filled in here; the table test
        // compares init, range and step for sliders only.
        controls.push_back({label, "button", zone, 0, 0, 1, 1});
    }
    void addToggle(const char* label, float* zone) override {
        controls.push_back({label, "toggle", zone, 0, 0, 1, 1});
    }
    void addSlider(const char* label, float* zone, float init, float min, float max,
                   float step) override {
        controls.push_back({label, "slider", zone, init, min, max, step});
    }
};

TEST(VoiceControls, AreDeclaredAsTabledAndResetToTheirInitialValues) {
    struct Expected {
        std::string label, kind;
        float init, min, max, step;
    };
    // Rows are matched to declarations by position, and the labels run in string order. A new
    // control has to be inserted at its sorted place, or every row after it is compared with the
    // wrong control.
    std::vector<Expected> expected = {
        {"acid_filter", "toggle", 0, 0, 1, 1},        {"attack", "slider", 0.005f, 0.001f, 4, 0.001f},
        {"cutoff", "slider", 1800, 40, 16000, 1},     {"decay", "slider", 0.3f, 0.001f, 4, 0.001f},
        {"detune", "slider", 0.3f, 0, 1, 0.01f},      {"env_amount", "slider", 0.5f, 0, 1, 0.01f},
        {"filter_decay", "slider", 0.25f, 0.005f, 4, 0.001f},
        {"freq", "slider", 220, 20, 8000, 0.01f},     {"gain", "slider", 0.5f, 0, 1, 0.01f},
        {"gate", "button", 0, 0, 1, 1},               {"glide", "slider", 0, 0, 1, 0.001f},
        {"hoover", "slider", 0, 0, 1, 0.01f},         {"key_track", "slider", 0, 0, 1, 0.01f},
    };
    for (const char* lfo : {"mod-l1-t", "mod-l2-t"}) {
        std::vector<std::string> labels;
        for (int t = 0; t <= 12; ++t) labels.push_back(lfo + std::to_string(t));
        std::sort(labels.begin(), labels.end());  // string order: t0, t1, t10, t11, t12, t2 ...
        for (const std::string& label : labels) expected.push_back({label, "slider", 0, -1, 1, 0.0001f});
    }
    for (const char* lfo : {"mod-lfo1-", "mod-lfo2-"}) {
        const std::string p = lfo;
        expected.push_back({p + "hz", "slider", 2, 0.01f, 40, 0.0001f});
        expected.push_back({p + "once", "slider", 0, 0, 1, 1});
        expected.push_back({p + "phase", "slider", 0, 0, 1, 0.0001f});
        expected.push_back({p + "shape", "slider", 0, 0, 6, 1});
    }
    const std::vector<Expected> tail = {
        {"noise", "slider", 0, 0, 1, 0.01f},          {"pwm", "slider", 0, 0, 1, 0.01f},
        {"release", "slider", 0.3f, 0.001f, 6, 0.001f}, {"resonance", "slider", 0.2f, 0, 0.98f, 0.01f},
        {"sample_level", "slider", 0, 0, 1, 0.01f},   {"sub", "slider", 0.3f, 0, 1, 0.01f},
        {"supersaw", "slider", 0.8f, 0, 1, 0.01f},    {"sustain", "slider", 0.7f, 0, 1, 0.01f},
        {"width", "slider", 0.5f, 0, 1, 0.01f},
    };
    expected.insert(expected.end(), tail.begin(), tail.end());

    auto voice = std::make_unique<Voice>();
    voice->initialize(kRate);
    RecordingUi ui;
    voice->declareControls(ui);
    EXPECT_EQ(ui.groups, (std::vector<std::string>{"Korvane", "close"}));
    // Must stop the test on a mismatch: the loop below indexes both lists by the table's size and
    // would read past a shorter list of controls.
    ASSERT_EQ(ui.controls.size(), expected.size());
    std::vector<float*> zones;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RecordingUi::Control& c = ui.controls[i];
        const Expected& e = expected[i];
        EXPECT_EQ(c.label, e.label) << i;
        EXPECT_EQ(c.kind, e.kind) << e.label;
        if (c.kind == "slider") {
            EXPECT_EQ(c.init, e.init) << e.label;
            EXPECT_EQ(c.min, e.min) << e.label;
            EXPECT_EQ(c.max, e.max) << e.label;
            EXPECT_EQ(c.step, e.step) << e.label;
        }
        // Read before any resetControls call, so a new voice must already hold its initial values.
        EXPECT_EQ(*c.zone, e.init) << e.label;
        zones.push_back(c.zone);
        *c.zone = 123.0f;  // resetControls must restore every one
    }
    // Sorting puts equal addresses side by side, so one adjacent_find pass detects two labels that
    // share a cell, where setting one control would overwrite the other.
    std::sort(zones.begin(), zones.end());
    EXPECT_EQ(std::adjacent_find(zones.begin(), zones.end()), zones.end());  // distinct cells
    voice->resetControls();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(*ui.controls[i].zone, expected[i].init) << expected[i].label;

    Zones lookup;
    voice->declareControls(lookup);
    // Row 7 of the table, counted from 0, is freq. A second declaration must hand out the same
    // cell as the first, and a lookup needs the whole label in the right case; a prefix finds
    // nothing.
    EXPECT_EQ(lookup.findZone("freq"), ui.controls[7].zone);
    EXPECT_EQ(lookup.findZone("Freq"), nullptr);
    EXPECT_EQ(lookup.findZone("fre"), nullptr);
}

TEST(Voice, ReportsItsChannelsAndTheRateItWasGiven) {
    auto voice = std::make_unique<Voice>();
    EXPECT_EQ(voice->inputCount(), 1);
    EXPECT_EQ(voice->outputCount(), 2);
    // 30 and 400000 lie outside the 50 to 192000 Hz that the rate constants are limited to, so
    // this shows that the voice reports the rate it was given and not the limited one.
    for (const int rate : {30, 44100, 400000}) {
        voice->initialize(rate);
        EXPECT_EQ(voice->sampleRate(), rate);
    }
}

// Only the sample layer, fed a constant, through a wide-open ladder with no envelope on the
// cutoff: the two channels carry 0.35 x amplitude envelope x velocity x volume x pan gain of
// the same filtered constant.
void makeProbe(VoiceRig& rig) {
    rig.input = 0.5f;
    // Noise and pwm are not set here and stay at their initial 0. If those defaults changed, their
    // sound would leak into every ratio taken from a probe.
    rig.set({{"supersaw", 0}, {"sub", 0}, {"sample_level", 1}, {"cutoff", 16000},
             {"resonance", 0}, {"env_amount", 0}, {"freq", 220}});
}

// The output of a probe relative to a reference probe whose envelope is at 1 from its first
// sample and whose velocity is 1: the ratio is the probe's amplitude envelope x velocity x
// volume x pan gain.
std::vector<double> envelopeRatio(VoiceRig& probe, int frames, int channel = 0) {
    // The reference starts at its first sample, so the probe passed in must not have been rendered
    // yet; otherwise the two would be compared at different times.
    VoiceRig reference;
    makeProbe(reference);
    // An attack of 1e-9 s comes to far less than one sample and is raised to one, which puts the
    // envelope at 1 on the first sample; sustain 1 then keeps it there.
    reference.set({{"attack", 1e-9f}, {"sustain", 1}, {"gain", 1}, {"gate", 1}});
    const std::vector<float> expected = reference.render(frames);
    const std::vector<float> out = probe.render(frames);
    std::vector<double> ratio;
    for (int i = 0; i < frames; ++i)
        ratio.push_back(out[2 * i + channel] / double(expected[2 * i + channel]));
    return ratio;
}

TEST(Voice, IsSilentUntilTheGateOpens) {
    VoiceRig rig;
    rig.set({{"noise", 1}, {"pwm", 1}, {"sample_level", 1}});
    rig.input = 0.5f;
    // Supersaw and sub are also up, at their initial 0.8 and 0.3, so a closed gate has to silence
    // every one of these sources to exactly 0, not merely to a low level.
    for (const float sample : rig.render(5000)) ASSERT_EQ(sample, 0.0f);
}

TEST(Voice, AttackRetriggerAndReleaseSeenAtTheOutput) {
    VoiceRig probe;
    makeProbe(probe);
    probe.set({{"attack", 0.001f}, {"decay", 1}, {"sustain", 1}, {"release", 0.01f},
               {"gain", 1}, {"gate", 1}});
    // The reference's filtered constant settles within a few samples; compare after that.
    std::vector<double> ratio = envelopeRatio(probe, 30);
    // An attack of 0.001 s is 48 samples, and sample n, counted from 0, is the (n + 1)th step: n =
    // 10 gives 11/48, about 0.229, and n = 29 gives 30/48 = 0.625, still inside the rise.
    for (int n = 10; n < 30; ++n) EXPECT_NEAR(ratio[n], (n + 1) / 48.0, 1e-5) << n;
}

TEST(Voice, RetriggerRisesFromTheCurrentLevelAndAHeldGateNeverRetriggers) {
    VoiceRig probe;
    makeProbe(probe);
    probe.set({{"attack", 0.01f}, {"sustain", 1}, {"release", 1}, {"gain", 1}, {"gate", 1}});
    VoiceRig reference;
    makeProbe(reference);
    reference.set({{"attack", 1e-9f}, {"sustain", 1}, {"gain", 1}, {"gate", 1}, {"release", 100}});
    // Renders both rigs for the same number of frames, so they stay in step from call to call.
    // Each call continues where the last one ended, which is why one is made below just to advance
    // them.
    const auto ratioOver = [&](int frames) {
        const std::vector<float> a = probe.render(frames), b = reference.render(frames);
        std::vector<double> r;
        for (int i = 0; i < frames; ++i) r.push_back(a[2 * i] / double(b[2 * i]));
        return r;
    };
    ratioOver(240);  // half of the 480-sample attack: level 0.5
    probe["gate"] = 0;
    const std::vector<double> released = ratioOver(4800);  // 0.1 s of a 1 s release
    // The release is a straight fade of the level reached when the gate fell: 0.5 x (1 - 0.1) =
    // 0.45, the level from which the next attack starts.
    EXPECT_NEAR(released.back(), 0.5 * (1 - 4800 / 48000.0), 1e-4);
    probe["gate"] = 1;
    const std::vector<double> again = ratioOver(100);
    // Rises at 1/480 per sample from the level it had (0.45), not from 0.
    for (int n = 0; n < 100; ++n) EXPECT_NEAR(again[n], 0.45 + (n + 1) / 480.0, 1e-4) << n;
    // The gate stays 1 through further calls: the rise continues to 1 and holds.
    const std::vector<double> held = ratioOver(1000);
    // Index 100 is the 201st sample since the retrigger, as 100 were already rendered: 0.45 +
    // 201/480 is about 0.869. The remaining 0.55 takes 264 samples in all, so the last sample is
    // well into the hold at 1.
    EXPECT_NEAR(held[100], 0.45 + 201 / 480.0, 1e-4);
    EXPECT_NEAR(held.back(), 1.0, 1e-4);
}

TEST(Voice, VelocityTakesEffectAtOnceOnASilentVoiceAndGlidesWhileItSounds) {
    VoiceRig probe;
    makeProbe(probe);
    probe.set({{"attack", 1e-9f}, {"sustain", 1}, {"gain", 0.25f}, {"gate", 1}});
    VoiceRig reference;
    makeProbe(reference);
    reference.set({{"attack", 1e-9f}, {"sustain", 1}, {"gain", 1}, {"gate", 1}});
    std::vector<float> a = probe.render(200), b = reference.render(200);
    // Sample 100 is early enough to expose a glide: at the 500 per second rate used below, one
    // starting from 1 would still read about 0.51 here, and one starting from 0 about 0.16.
    EXPECT_NEAR(a[2 * 100] / b[2 * 100], 0.25, 1e-5);  // at once
    probe["gain"] = 1.0f;
    a = probe.render(400);
    b = reference.render(400);
    // One-pole smoothing with a time constant of 2 ms, or 96 samples. The distance of 0.75 still
    // to go shrinks by this factor per sample, so the ratio is about 0.258 at n = 0 and 0.984 at n
    // = 370.
    const double pole = std::exp(-500.0 / kRate);
    for (int n = 0; n < 400; n += 37)
        EXPECT_NEAR(a[2 * n] / b[2 * n], 1 - 0.75 * std::pow(pole, n + 1), 1e-4) << n;
}

TEST(Voice, VolumeAndPanDepths) {
    struct Case {
        float lfoPhase;  // Square: +1 before 0.5, -1 after
        float volumeDepth, panDepth;
        double left, right;  // expected gains once the LFO has settled
    };
    // These gains follow 1 - (|depth| - depth x lfo) / 2 for volume, and for pan p = depth x lfo,
    // left min(1 - p, 1) and right min(1 + p, 1). With p = -0.5 the left stays at 1 and the right
    // falls to 0.5.
    const Case cases[] = {
        {0.75f, 1.0f, 0.0f, 0.0, 0.0},     // at depth +1 volume follows (1 + lfo) / 2
        {0.25f, 1.0f, 0.0f, 1.0, 1.0},
        {0.75f, -0.5f, 0.0f, 1.0, 1.0},    // lfo -1 at depth -0.5: 1 - (0.5 - 0.5) / 2
        {0.25f, 0.0f, 0.5f, 0.5, 1.0},     // pan +0.5: left min(1 - 0.5, 1)
        {0.75f, 0.0f, 0.5f, 1.0, 0.5},
    };
    for (const Case& c : cases) {
        VoiceRig probe;
        makeProbe(probe);
        probe.set({{"attack", 1e-9f}, {"sustain", 1}, {"gain", 1}, {"gate", 1},
                   {"mod-lfo1-shape", 4}, {"mod-lfo1-hz", 0.01f}, {"mod-lfo1-phase", c.lfoPhase},
                   {"mod-l1-t11", c.volumeDepth}, {"mod-l1-t12", c.panDepth}});
        // At 0.01 Hz, 2000 frames cover about 0.0004 of a cycle, so the square never reaches its
        // edge. They are also some 42 time constants of the LFO's 1 ms smoothing, so the last
        // ratio is a settled one.
        const std::vector<double> left = envelopeRatio(probe, 2000, 0);
        // A second, identical rig is needed for the right channel: the first has already advanced
        // 2000 frames, while envelopeRatio starts a new reference at frame 0.
        VoiceRig again;
        makeProbe(again);
        again.set({{"attack", 1e-9f}, {"sustain", 1}, {"gain", 1}, {"gate", 1},
                   {"mod-lfo1-shape", 4}, {"mod-lfo1-hz", 0.01f}, {"mod-lfo1-phase", c.lfoPhase},
                   {"mod-l1-t11", c.volumeDepth}, {"mod-l1-t12", c.panDepth}});
        const std::vector<double> right = envelopeRatio(again, 2000, 1);
        EXPECT_NEAR(left.back(), c.left, 1e-5) << c.lfoPhase << " " << c.volumeDepth;
        EXPECT_NEAR(right.back(), c.right, 1e-5) << c.lfoPhase << " " << c.volumeDepth;
    }
    // Full volume depth with the LFO at -1: silent (the smoothed LFO settles within float
    // rounding of -1).
    VoiceRig silent;
    makeProbe(silent);
    silent.set({{"gate", 1}, {"mod-lfo1-shape", 4}, {"mod-lfo1-phase", 0.75f}, {"mod-lfo1-hz", 0.01f},
                {"mod-l1-t11", 1}});
    const std::vector<float> out = silent.render(3000);
    // The index counts interleaved values, so 2 * 2000 skips the first 2000 frames, while the
    // smoothed LFO is still on its way to -1.
    for (std::size_t i = 2 * 2000; i < out.size(); ++i) ASSERT_LT(std::fabs(out[i]), 1e-7f);
}

std::vector<float> sawNote(std::initializer_list<std::pair<const char*, float>> settings) {
    VoiceRig rig;
    rig.set({{"gate", 1}, {"env_amount", 0}});
    // Applied after the defaults above, so a caller can override them, as the cutoff test does
    // with env_amount 1.
    rig.set(settings);
    return rig.render(3000);
}

TEST(Voice, CutoffIsHeldBetween30And16000Hz) {
    // The limit of 30 Hz is below the slider's minimum of 40, so the voice holds the value itself.
    // The 31 against 30 comparison shows that the limit is no higher than 30.
    EXPECT_EQ(sawNote({{"cutoff", 1}}), sawNote({{"cutoff", 30}}));
    EXPECT_NE(sawNote({{"cutoff", 31}}), sawNote({{"cutoff", 30}}));
    EXPECT_EQ(sawNote({{"cutoff", 100000}}), sawNote({{"cutoff", 16000}}));
    EXPECT_NE(sawNote({{"cutoff", 15000}}), sawNote({{"cutoff", 16000}}));
    // The envelope's product is held too: env_amount 1 from 16000 Hz changes nothing.
    EXPECT_EQ(sawNote({{"cutoff", 16000}, {"env_amount", 1}}), sawNote({{"cutoff", 16000}}));
}

TEST(Voice, TheWholePartOfAcidFilterSelectsTheFilter) {
    // 0.5 is cut to 0 and not rounded up to 1, and 1.7 is cut to 1. The last comparison shows that
    // the two filters do sound different, without which the equalities would prove nothing.
    EXPECT_EQ(sawNote({{"acid_filter", 0.5f}}), sawNote({{"acid_filter", 0}}));
    EXPECT_EQ(sawNote({{"acid_filter", 1}}), sawNote({{"acid_filter", 1.7f}}));
    EXPECT_NE(sawNote({{"acid_filter", 1}}), sawNote({{"acid_filter", 0}}));
}

int risingCrossings(const std::vector<float>& interleaved, int channel, int from) {
    int count = 0;
    // Starts one frame after from, so that i - 2 is the same channel of frame from itself: channel
    // 1 from 48000 begins at 96003 and looks back to 96001. A sample of exactly 0 counts as risen,
    // so a crossing through 0 is counted once.
    for (std::size_t i = from * 2 + channel + 2; i < interleaved.size(); i += 2)
        if (interleaved[i - 2] < 0 && interleaved[i] >= 0) ++count;
    return count;
}

TEST(Voice, WidthZeroKeepsPulseAOnTheLeftAndBOnTheRight) {
    const auto pulses = [](float width) {
        VoiceRig rig;
        rig.set({{"supersaw", 0}, {"sub", 0}, {"pwm", 1}, {"width", width}, {"freq", 1000},
                 {"cutoff", 16000}, {"resonance", 0}, {"env_amount", 0}, {"sustain", 1},
                 {"gate", 1}});
        return rig.render(2 * kRate);
    };
    const std::vector<float> narrow = pulses(0.0f);
    // Over the second second: 995 cycles on the left (A), 1005 on the right (B).
    EXPECT_NEAR(risingCrossings(narrow, 0, kRate), 995, 2);
    // Exchanged channels would miss by 10 cycles, far outside the tolerance of 2, which leaves
    // room for cycles cut off at the ends of the window.
    EXPECT_NEAR(risingCrossings(narrow, 1, kRate), 1005, 2);
    // Width 1: both channels carry the average of the two.
    const std::vector<float> wide = pulses(1.0f);
    // The two renders can be compared sample by sample because both start from a new voice and
    // differ in width alone.
    for (std::size_t i = 0; i < wide.size(); i += 2) {
        ASSERT_NEAR(wide[i], wide[i + 1], 1e-6);
        ASSERT_NEAR(wide[i], (narrow[i] + narrow[i + 1]) / 2, 1e-5);
    }
}

TEST(Voice, SupersawWidthZeroIsTheSameInBothChannels) {
    const std::vector<float> out =
        sawNote({{"width", 0}, {"sub", 0}, {"detune", 0}, {"supersaw", 1}});
    double energy = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
        ASSERT_NEAR(out[i], out[i + 1], 1e-6);
        energy += out[i] * out[i];
    }
    // Silence would pass the equality above, so the energy check makes sure there was a sound to
    // compare.
    EXPECT_GT(energy, 1.0);
}

TEST(Voice, GivesTheSameOutputInBlocksOfAnySize) {
    // Every source, both LFOs moving the pitch, cutoff, resonance, width and pan, a glide and
    // key tracking, through each filter: blocks of 1 and of 37 frames against 256 (which the
    // voice renders in chunks of 128).
    for (const float acid : {0.0f, 1.0f}) {
        const auto render = [&](int block) {
            VoiceRig rig;
            rig.input = 0.3f;
            rig.set({{"gate", 1}, {"freq", 180}, {"glide", 0.1f}, {"key_track", 0.7f},
                     {"pwm", 1}, {"noise", 0.2f}, {"hoover", 1}, {"sample_level", 0.5f},
                     {"acid_filter", acid}, {"resonance", 0.8f}, {"mod-lfo1-hz", 6},
                     {"mod-lfo1-shape", 1}, {"mod-lfo2-hz", 1.3f}, {"mod-lfo2-shape", 5},
                     {"mod-l1-t0", 0.1f}, {"mod-l1-t1", 0.5f}, {"mod-l2-t2", 0.2f},
                     {"mod-l1-t4", 0.5f}, {"mod-l2-t12", 0.5f}, {"mod-l2-t3", 0.3f}});
            return rig.render(3000, block);
        };
        const std::vector<float> reference = render(256);
        // Compared exactly, because anything the voice carries from call to call must not depend
        // on where a block ends. With 37 frames the run ends in a short block of 3, as 81 x 37 =
        // 2997.
        EXPECT_EQ(render(1), reference) << acid;
        EXPECT_EQ(render(37), reference) << acid;
    }
}

// NaN fails every ordered comparison, so it can slip through a limit built on them. The values of
// 1e30 are finite on entry but overflow a float as soon as two of them are multiplied.
const float kBadValues[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};

bool allFinite(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); });
}

TEST(Voice, StaysFiniteForAnyValueOfAnyZone) {
    VoiceRig labels;
    for (const ZoneEntry& entry : labels.zones.entries) {
        for (const float bad : kBadValues) {
            // A new rig for each value keeps state left by one bad value from affecting the next
            // case.
            VoiceRig rig;
            rig.set({{"gate", 1}, {"freq", 220}});
            *rig.zones.findZone(entry.label) = bad;
            rig.input = 0.5f;
            std::vector<float> out = rig.render(3000);
            // The bad value stays in its zone for the release too, which matters for controls such
            // as release that act once the gate has closed. When gate itself is the zone under
            // test, this line replaces the bad value.
            rig["gate"] = 0;
            const std::vector<float> release = rig.render(2000);
            out.insert(out.end(), release.begin(), release.end());
            ASSERT_TRUE(allFinite(out)) << entry.label << " = " << bad;
        }
    }
}

TEST(Voice, StaysFiniteWithManyZonesOutOfRangeAtOnce) {
    // A fixed seed repeats the same picks on every run, so the trial number in a failure message
    // is enough to find the settings again.
    std::mt19937 random(42);
    VoiceRig labels;
    const std::size_t count = labels.zones.entries.size();
    for (int trial = 0; trial < 60; ++trial) {
        VoiceRig rig;
        rig.set({{"gate", 1}, {"freq", 220}, {"pwm", 1}, {"noise", 0.3f}, {"hoover", 1}});
        rig.input = 0.5f;
        // Zones are picked with repetition, so a trial spoils up to 8 of them, and a pick may
        // replace one of the values set above.
        for (int k = 0; k < 8; ++k) {
            const ZoneEntry& entry = rig.zones.entries[random() % count];
            *entry.zone = kBadValues[random() % std::size(kBadValues)];
        }
        ASSERT_TRUE(allFinite(rig.render(2000))) << trial;
    }
}

TEST(Voice, ProcessingAllocatesNothing) {
    VoiceRig rig;
    rig.set({{"gate", 1}, {"pwm", 1}, {"acid_filter", 1}, {"mod-l1-t1", 0.5f}, {"key_track", 1}});
    // The buffers are made before the scope opens so that they are not counted, and process is
    // called directly because the rig's render allocates its own vectors.
    std::vector<float> in(128, 0.1f), left(128), right(128);
    const float* inputs[] = {in.data()};
    float* outputs[] = {left.data(), right.data()};
    testing::AllocationScope scope;
    for (int block = 0; block < 2000; ++block) {
        // The first toggle, at block 0, closes the gate before anything is rendered; it then opens
        // at blocks 300, 900 and 1500 and closes at 600, 1200 and 1800, so attacks and releases
        // both run inside the scope.
        if (block % 300 == 0) rig["gate"] = rig["gate"] > 0 ? 0.0f : 1.0f;
        // Moves from 200 to 2199 Hz, one step per block, so the filter is given a new cutoff on
        // every call.
        rig["cutoff"] = 200.0f + block;
        rig.voice->process(128, inputs, outputs);
    }
    // A call for no frames must be accepted and must not allocate either.
    rig.voice->process(0, inputs, outputs);
    EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
}  // namespace korvane
