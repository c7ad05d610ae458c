// The Voice block's sub-units against closed forms of their formulas.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "dsp/acid_filter.h"
#include "dsp/envelopes.h"
#include "dsp/fast_math.h"
#include "dsp/hoover_envelope.h"
#include "dsp/ladder_filter.h"
#include "dsp/lfo.h"
#include "dsp/noise_generator.h"
#include "dsp/pulse_pair.h"
#include "dsp/sine_recursion.h"
#include "dsp/supersaw.h"
#include "dsp/voice_rate_constants.h"

namespace korvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(VoiceRateConstants, UseTheLimitedRate) {
    struct Case {
        int sampleRate;
        float fs;
    };
    for (const Case c : {Case{30, 50.0f}, Case{400000, 192000.0f}, Case{48000, 48000.0f}}) {
        const VoiceRateConstants k = voiceRateConstants(c.sampleRate);
        EXPECT_EQ(k.rate, c.fs);
        EXPECT_FLOAT_EQ(k.lfoPole, std::exp(-1000.0f / c.fs));
        EXPECT_FLOAT_EQ(k.hooverAttackLength, std::max(0.0005f * c.fs, 1.0f));
        EXPECT_FLOAT_EQ(k.hooverDecayPerSample, 1.0f / std::max(0.18f * c.fs, 1.0f));
        EXPECT_FLOAT_EQ(k.filterAttackLength, std::max(0.002f * c.fs, 1.0f));
        EXPECT_FLOAT_EQ(k.widthSineCoefficient, float(2 * std::sin(0.7 * kPi / c.fs)));
        EXPECT_FLOAT_EQ(k.velocityPole, std::exp(-500.0f / c.fs));
    }
}

TEST(LfoTables, FollowTheirFormulas) {
    const LfoTables& tables = lfoTables();
    for (int i = 0; i < kLfoTableSize; ++i) {
        const double t = i / 2048.0;
        EXPECT_NEAR(tables.sine[i], std::sin(2 * kPi * t), 1e-6) << i;
        const double fall = t < 0.03 ? 2 * t / 0.03 : 2 * std::exp((0.03 - t) * 5);
        EXPECT_NEAR(tables.pump[i], 1 - fall, 2e-6) << i;
    }
    EXPECT_EQ(tables.pump[0], 1.0f);
    EXPECT_NEAR(tables.pump[2047], 0.984, 1e-3);
    EXPECT_EQ(&lfoTables(), &tables);  // built once
}

// LFO 1 of a pair, one sample at a time; LFO 2 runs the same settings and must agree.
struct LfoRun {
    LfoPair lfos;
    LfoSettings settings;
    float phase() const { return lfos.phase[0]; }
    float held() const { return lfos.held[0]; }
    float step(bool trigger, float randomLevel = 0.0f) {
        const float pole = std::exp(-1000.0f / 48000.0f);
        float out1, out2;
        lfos.render(trigger, {settings, settings}, &randomLevel, lfoTables(), pole, 1.0f - pole,
                    &out1, &out2, 1);
        EXPECT_EQ(out1, out2);
        return out1;
    }
};

TEST(Lfo, OnceModeHoldsTheLastValueOfItsCycle) {
    struct Case {
        LfoShape shape;
        float held;
    };
    for (const Case c : {Case{LfoShape::Square, -1.0f}, Case{LfoShape::SawUp, 1.0f},
                         Case{LfoShape::SawDown, -1.0f}}) {
        LfoRun run;
        run.settings = {1.0f / 48000.0f, c.shape, true, 0.0f};
        run.step(true);
        float out = 0;
        for (int i = 0; i < 60000; ++i) out = run.step(false);
        EXPECT_EQ(run.phase(), 1.0f);
        // The smoothing settles within float rounding of the held shape value.
        EXPECT_NEAR(out, c.held, 5e-6);
    }
}

TEST(Lfo, ShapesAndTriggers) {
    LfoRun run;
    run.settings = {0.01f, LfoShape::Triangle, false, 0.25f};
    run.step(true);
    EXPECT_EQ(run.phase(), 0.25f);
    for (int i = 0; i < 30; ++i) run.step(false);
    EXPECT_NEAR(run.phase(), 0.55f, 1e-5);
    // A second trigger restarts the phase at the phase control.
    run.step(true);
    EXPECT_EQ(run.phase(), 0.25f);

    // Random: a new level on a trigger and at each wrap, held in between; the output is the
    // 1 ms smoothing of the shape.
    LfoRun random;
    random.settings = {0.3f, LfoShape::Random, false, 0.0f};
    random.step(true, 0.5f);
    EXPECT_EQ(random.held(), 0.5f);
    random.step(false, -0.7f);  // phase 0.3
    random.step(false, -0.7f);  // 0.6
    random.step(false, -0.7f);  // 0.9
    EXPECT_EQ(random.held(), 0.5f);
    random.step(false, -0.7f);  // wraps to 0.2
    EXPECT_EQ(random.held(), -0.7f);
    const float pole = std::exp(-1000.0f / 48000.0f);
    double smoothed = 0;
    for (const double shape : {0.5, 0.5, 0.5, 0.5, -0.7, -0.7}) smoothed = pole * smoothed + (1 - pole) * shape;
    EXPECT_NEAR(random.step(false, 0.1f), smoothed, 1e-6);

    EXPECT_EQ(lfoShapeFromControl(0.99f), LfoShape::Sine);
    EXPECT_EQ(lfoShapeFromControl(1.0f), LfoShape::Triangle);
    EXPECT_EQ(lfoShapeFromControl(5.5f), LfoShape::Random);
    EXPECT_EQ(lfoShapeFromControl(9.0f), LfoShape::Pump);
    EXPECT_EQ(lfoShapeFromControl(std::nanf("")), LfoShape::Sine);
}

TEST(NoiseGenerator, IsTheLinearCongruentialSequence) {
    NoiseGenerator noise;
    std::uint32_t expected = 0;
    for (int i = 0; i < 1000; ++i) {
        expected = static_cast<std::uint32_t>((std::uint64_t(expected) * 1103515245u + 12345u) &
                                              0xFFFFFFFFu);
        const std::int32_t value = noise.step();
        if (i == 0) {
            EXPECT_EQ(value, 12345);
        }
        ASSERT_EQ(static_cast<std::uint32_t>(value), expected);
    }
    EXPECT_EQ(noiseAudio(std::int32_t(-2147483647 - 1)), -0.5f);
    EXPECT_EQ(noiseRandomLevel(std::int32_t(-2147483647 - 1)), -1.0f);
}

TEST(HooverEnvelope, RisesInHalfAMillisecondAndFallsIn180) {
    const float attack = 24.0f, decay = 1.0f / 8640.0f;  // 48 kHz
    HooverEnvelope hoover;
    const auto render = [&](bool gateRose, int frames) {
        std::vector<float> levels(frames);
        hoover.render(gateRose, attack, 1 / attack, decay, levels.data(), frames);
        return levels;
    };
    EXPECT_EQ(render(false, 1)[0], 0.0f);  // before the first rise
    const std::vector<float> levels = render(true, 9000);
    for (int c = 1; c <= 9000; ++c) {
        const double expected = std::max(0.0, std::min(c / 24.0, 1 - (c - 24) / 8640.0));
        ASSERT_NEAR(levels[c - 1], expected, 1e-5) << c;
    }
    // A new rise restarts it.
    EXPECT_NEAR(render(true, 1)[0], 1 / 24.0, 1e-7);
}

TEST(SineRecursion, KicksOnceAndRunsAtItsFrequency) {
    SineRecursion sine;
    const double f = 1000, fs = 48000;
    const float k = float(2 * std::sin(kPi * f / fs));
    EXPECT_EQ(sine.step(k, 1.0f), 1.0f);
    EXPECT_EQ(sine.s1, 0.0f);
    // Afterwards a sine of period fs/f: back near 1 after 48 samples.
    float value = 0;
    for (int i = 0; i < 48; ++i) value = sine.step(k, 0.0f);
    EXPECT_NEAR(value, 1.0, 1e-3);
}

TEST(SineRecursion, KeepsItsSwingThroughACoefficientJump) {
    // The swing of s2 some cycles after a jump, with and without keepSwing, for jumps at many
    // points of the cycle; before the jump it swings to 1 (the kick). The swing of the
    // recursion at coefficient k is sqrt((s1^2 + s2^2 - k s1 s2) / (1 - k^2 / 4)), the largest
    // s2 on the ellipse it runs on.
    const auto swingAfter = [](float from, float to, int stepsBefore, bool keep) {
        SineRecursion sine;
        sine.step(from, 1.0f);
        for (int i = 0; i < stepsBefore; ++i) sine.step(from, 0.0f);
        if (keep) keepSwing(sine.s1, sine.s2, from, to);
        for (int i = 0; i < 2000; ++i) sine.step(to, 0.0f);
        const double s1 = sine.s1, s2 = sine.s2;
        return float(std::sqrt((s1 * s1 + s2 * s2 - to * s1 * s2) / (1 - to * to / 4.0)));
    };
    const float k1 = float(2 * std::sin(kPi * 500 / 48000));
    const float swingBefore = swingAfter(k1, k1, 0, false);
    for (const float to : {float(2 * std::sin(kPi * 3000 / 48000)), float(2 * std::sin(kPi * 40 / 48000)),
                           1.7320508f}) {
        float worstPlain = 0.0f;
        for (int steps = 0; steps < 96; steps += 7) {
            EXPECT_NEAR(swingAfter(k1, to, steps, true), swingBefore, 2e-4f) << to << " " << steps;
            worstPlain = std::max(worstPlain, std::fabs(swingAfter(k1, to, steps, false) - swingBefore));
        }
        EXPECT_GT(worstPlain, 0.01f) << to;  // what the jump does to the plain recursion
    }
}

// The saw values a supersaw gives on its first sample: every saw at its start phase.
struct SawModel {
    static constexpr double kStart[7] = {0, 0.14, 0.971, 0.214, 0.998, 0.691, 0.634};
    static constexpr double kPosition[7] = {-1, 0.66, -0.33, 0, 0.33, -0.66, 1};
    static double phase(int k) {
        const auto start = static_cast<std::uint32_t>(kStart[k] * 1073741824.0);
        return (start >> 6) / 16777216.0;
    }
};

// The first frames samples of a supersaw at 480 Hz, detune 0 and the given width, left in lane
// 0 and right in lane 1. A level of 4 undoes the mix's 0.25, leaving the sums of the weighted
// saws.
std::vector<Float4> supersawRun(float width, int frames) {
    Supersaw saws;
    const std::vector<float> pitch(frames, 480.0f), detune(frames, 0.0f), widths(frames, width),
        level(frames, 4.0f);
    std::vector<float> left(frames), right(frames);
    saws.render<IncrementRange::Any>(true, pitch.data(), detune.data(), widths.data(),
                                     level.data(), 1.0f / 48000.0f, left.data(), right.data(),
                                     frames);
    std::vector<Float4> out;
    for (int i = 0; i < frames; ++i) out.push_back(Float4{left[i], right[i], 0.0f, 0.0f});
    return out;
}

Float4 supersawFirstSample(float width) { return supersawRun(width, 1)[0]; }

TEST(Supersaw, StartPhasesAndWidthLaw) {
    const double inc = 0.01;  // 480 Hz at 48 kHz
    double centre = 0, sum = 0, left = 0, right = 0;
    for (int k = 0; k < 7; ++k) {
        const double saw = 2 * SawModel::phase(k) - 1 - inc;
        const double p = SawModel::kPosition[k];
        sum += saw;
        left += saw * (k == 3 ? 0.70710677 : std::sqrt((1 - p) / 2));
        right += saw * (k == 3 ? 0.70710677 : std::sqrt((1 + p) / 2));
        if (k == 3) centre = saw;
    }
    // Width 0: every saw in both channels at sqrt(1/2).
    const Float4 narrow = supersawFirstSample(0.0f);
    EXPECT_NEAR(narrow[0], sum * std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(narrow[1], sum * std::sqrt(0.5), 1e-5);
    // Width 1: the outer saws hard left and right.
    const Float4 wide = supersawFirstSample(1.0f);
    EXPECT_NEAR(wide[0], left, 1e-5);
    EXPECT_NEAR(wide[1], right, 1e-5);
    EXPECT_EQ(supersawLeftGain(-1.0f), 1.0f);  // saw 1 at -1: all left,
    EXPECT_EQ(supersawLeftGain(1.0f), 0.0f);   // nothing right
    EXPECT_EQ(kSupersawCentreGain, float(std::sqrt(0.5)));
    EXPECT_NE(centre, 0.0);
}

TEST(Supersaw, SmoothsTheWrapOverOneSample) {
    // Only saw 5 (start 0.998) wraps on the second sample at 480 Hz; compare both channels'
    // change with the band-limited value 1 + p (1 - 1/inc) of that saw.
    const std::vector<Float4> run = supersawRun(0.0f, 2);
    const Float4 first = run[0];
    const Float4 second = run[1];
    const double inc = 480.0f * (1.0f / 48000.0f);
    double change = 0;
    for (int k = 0; k < 7; ++k) {
        const double before = SawModel::phase(k);
        double after = before + inc;
        double value = 2 * after - 1 - inc;
        if (after >= 1) {
            after -= 1;
            value = 2 * (1 + after * (1 - 1 / inc)) - 1 - inc;
        }
        change += value - (2 * before - 1 - inc);
    }
    EXPECT_NEAR(second[0] - first[0], change * std::sqrt(0.5), 1e-4);
}

// Moving controls for the oscillators: a pitch with vibrato, a sweeping detune and width.
struct OscillatorControls {
    std::vector<float> pitch, detune, width, level, sweep;
    explicit OscillatorControls(int frames, bool steady = false) {
        for (int i = 0; i < frames; ++i) {
            const float t = steady ? 0.0f : static_cast<float>(i);
            pitch.push_back(300.0f + 40.0f * std::sin(t / 17.0f));
            detune.push_back(0.5f + 0.4f * std::sin(t / 23.0f));
            width.push_back(0.5f + 0.5f * std::sin(t / 29.0f));
            level.push_back(0.7f);
            sweep.push_back(0.4f * std::cos(t / 31.0f));
        }
    }
};

// A unit rendered in calls of the given frame counts (cycled), from a state reset: render(from,
// frames, first) renders frames from frame from. Four frames run in lanes, the rest one at a
// time, so differently cut runs take different paths that must give the same bits.
template <class Render>
void renderInCalls(const std::vector<int>& sizes, int frames, Render&& render) {
    for (int from = 0, call = 0; from < frames; ++call) {
        const int n = std::min(sizes[call % sizes.size()], frames - from);
        render(from, n, from == 0);
        from += n;
    }
}

TEST(Supersaw, GivesTheSameBitsHoweverARunIsCut) {
    constexpr int kFrames = 300;
    for (const bool steady : {false, true}) {
        const OscillatorControls c(kFrames, steady);
        const auto run = [&](const std::vector<int>& sizes) {
            Supersaw saws;
            std::vector<float> left(kFrames), right(kFrames);
            renderInCalls(sizes, kFrames, [&](int from, int n, bool first) {
                saws.render<IncrementRange::Small>(first, &c.pitch[from], &c.detune[from],
                                                   &c.width[from], &c.level[from],
                                                   1.0f / 48000.0f, &left[from], &right[from], n);
            });
            left.insert(left.end(), right.begin(), right.end());
            return left;
        };
        const std::vector<float> whole = run({kFrames});
        EXPECT_EQ(run({1}), whole) << steady;
        EXPECT_EQ(run({3, 8, 1, 13, 5}), whole) << steady;
        // The general increment split gives the same steps.
        Supersaw saws;
        std::vector<float> left(kFrames), right(kFrames);
        saws.render<IncrementRange::Any>(true, c.pitch.data(), c.detune.data(), c.width.data(),
                                         c.level.data(), 1.0f / 48000.0f, left.data(),
                                         right.data(), kFrames);
        left.insert(left.end(), right.begin(), right.end());
        EXPECT_EQ(left, whole) << steady;
    }
}

TEST(PulsePair, GivesTheSameBitsHoweverARunIsCut) {
    constexpr int kFrames = 300;
    for (const bool steady : {false, true}) {
        const OscillatorControls c(kFrames, steady);
        const auto run = [&](const std::vector<int>& sizes) {
            PulsePair pair;
            auto lines = std::make_unique<PulseLines>();
            std::vector<float> left(kFrames), right(kFrames);
            renderInCalls(sizes, kFrames, [&](int from, int n, bool first) {
                pair.render<IncrementRange::Small, true>(
                    first, &c.pitch[from], &c.sweep[from], &c.level[from], &c.width[from],
                    1.0f / 48000.0f, 48000.0f, *lines, &left[from], &right[from], n);
            });
            left.insert(left.end(), right.begin(), right.end());
            return left;
        };
        const std::vector<float> whole = run({kFrames});
        EXPECT_EQ(run({1}), whole) << steady;
        EXPECT_EQ(run({3, 8, 1, 13, 5}), whole) << steady;
    }
}

// A pulse pair at level 1 and width 0 (A on the left, B on the right) from a state reset, with
// the 0.7 Hz width sweep m = 0.4 s2; A and B interleaved.
std::vector<float> pulseRun(float pitch, int samples) {
    PulsePair pair;
    auto lines = std::make_unique<PulseLines>();
    const float fs = 48000.0f, k = float(2 * std::sin(0.7 * kPi / fs));
    SineRecursion sweep;
    std::vector<float> m(samples);
    for (int i = 0; i < samples; ++i) m[i] = 0.4f * sweep.step(k, i == 0 ? 1.0f : 0.0f);
    const std::vector<float> pitches(samples, pitch), level(samples, 1.0f), width(samples, 0.0f);
    std::vector<float> a(samples), b(samples);
    pair.render<IncrementRange::Any, true>(true, pitches.data(), m.data(), level.data(),
                                           width.data(), 1.0f / fs, fs, *lines, a.data(),
                                           b.data(), samples);
    std::vector<float> out;
    for (int i = 0; i < samples; ++i) {
        out.push_back(a[i]);
        out.push_back(b[i]);
    }
    return out;
}

TEST(PulsePair, FirstSampleIsSilentAndLowPitchesStopAtTheFloor) {
    const std::vector<float> at20 = pulseRun(20.0f, 20000);
    EXPECT_EQ(at20[0], 0.0f);
    EXPECT_EQ(at20[1], 0.0f);
    // 0.995 x 20 and 1.005 x 20 Hz are both below 23.44895 Hz: both oscillators run at the
    // floor, as they do for any pitch up to 23.44895 / 1.005.
    EXPECT_EQ(at20, pulseRun(10.0f, 20000));
    EXPECT_EQ(at20, pulseRun(23.3f, 20000));
    EXPECT_NE(at20, pulseRun(23.6f, 20000));
}

TEST(PulsePair, DutyCyclesSweepInOppositeDirections) {
    // The sweep starts at m = 0.4: delays of 0.1 and 0.9 periods, so one pulse is high for
    // about 10 % of its period and the other for about 90 %; a quarter of the 0.7 Hz sweep
    // later (m = 0) both are square.
    const auto highFraction = [](const std::vector<float>& out, int lane, int from, int to) {
        int high = 0;
        for (int i = from; i < to; ++i) high += out[2 * i + lane] > 0;
        return high / double(to - from);
    };
    const std::vector<float> out = pulseRun(1000.0f, 20000);
    const double a = highFraction(out, 0, 100, 1100), b = highFraction(out, 1, 100, 1100);
    EXPECT_NEAR(a + b, 1.0, 0.05);
    EXPECT_NEAR(std::fabs(a - b), 0.8, 0.05);
    const int quarter = 48000 / 0.7 / 4;
    EXPECT_NEAR(highFraction(out, 0, quarter - 500, quarter + 500), 0.5, 0.05);
}

// The ladder's analytic response: H(s) = 1 / ((1 + s)^4 + K), K = (1.4141995 r)^4, with
// s = (1 - 1/z) / (g (1 + 1/z)) at z = e^(j w).
double ladderGain(double r, double g, double w) {
    const std::complex<double> z = std::polar(1.0, w);
    const std::complex<double> s = (1.0 - 1.0 / z) / (g * (1.0 + 1.0 / z));
    const double k = std::pow(1.4141995 * r, 4);
    return std::abs(1.0 / (std::pow(1.0 + s, 4) + k));
}

double ladderMeasuredGain(float r, float g, double w) {
    FourStateMap maps[4];
    ladderMaps(ladderCoefficients(splat(g), splat(r)), maps);
    FourStateFilter filter;
    double in2 = 0, out2 = 0;
    for (int n = 0; n < 96000; ++n) {
        const float x = w == 0 ? 1.0f : float(std::sin(w * n));
        const float y = filter.step(maps[0], splat(x), kLadderStateLimit)[0];
        if (n >= 48000) {
            in2 += double(x) * x;
            out2 += double(y) * y;
        }
    }
    return std::sqrt(out2 / in2);
}

TEST(LadderFilter, FollowsTheAnalyticResponse) {
    const float g = float(std::tan(kPi * 1000 / 48000));
    EXPECT_NEAR(ladderMeasuredGain(0.0f, g, 0), 1.0, 1e-4);
    EXPECT_NEAR(ladderMeasuredGain(0.98f, g, 0), 1 / (1 + std::pow(1.4141995 * 0.98, 4)), 1e-4);
    EXPECT_NEAR(ladderMeasuredGain(0.98f, g, 0), 0.213, 5e-4);
    for (const float r : {0.0f, 0.5f, 0.9f}) {
        for (const double f : {300.0, 1000.0, 2500.0}) {
            const double w = 2 * kPi * f / 48000;
            EXPECT_NEAR(ladderMeasuredGain(r, g, w) / ladderGain(r, g, w), 1.0, 2e-3)
                << "r " << r << " f " << f;
        }
    }
}

// The acid filter's per-sample formulas transcribed directly, in double precision.
struct AcidReference {
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    double step(double x, double R, double r, double nf) {
        const double k = (18 * r + 0.29289323) * (17 - 9.7 * std::pow(nf, 10));
        const double A1 = 1 + R;
        const double u0 = std::clamp(2 * x, -1.0, 1.0);
        const double xs = 1.5 * u0 - 0.5 * u0 * u0 * u0;
        const double t1 = 0.5 * s1 * R / A1 + s2;
        const double D2 = (1 - 0.25 * R / A1) * R + 1;
        const double u = t1 * R / D2, h = 0.5 * u;
        const double D3 = (1 - 0.25 * R / D2) * R + 1;
        const double v = (s3 + h) * R / D3, w = s4 + v;
        const double D4 = (1 - 0.5 * R / D3) * R + 1;
        const double E = 0.5 * R * R / (D4 * D3) + 1;
        const double F = 0.0051455377 * k * std::pow(R, 4) / (D2 * A1 * D3 * D4) + 1;
        const double y = ((xs - k * (0.0411643 * s1 + 0.02058215 * u + 0.02058215 * v +
                                     0.0051455377 * R * R * R * w / (D4 * D3 * D2)) / A1) * E / F +
                          (0.5 * w * R / D4 + s3 + h) / D3 - s4) * R / A1;
        const double s4n = 2 * y + s4;
        const double z = (((0.5 * v + t1) / D2 + (s4 + y) * (0.25 * R * R / (D3 * D2) + 1)) * 0.5 - s3) * R / A1;
        const double s3n = 2 * z + s3;
        const double q = (((s1 + h) / A1 + (s3 + z) * (0.25 * R * R / (D2 * A1) + 1)) * 0.5 - s2) * R / A1;
        const double p = ((s2 + q) * 0.5 - s1) * R / A1;
        const double out = (s1 + p) * 1.4 * (1 + 2 * r);
        s1 = 2 * p + s1;
        s2 = 2 * q + s2;
        s3 = s3n;
        s4 = s4n;
        return out;
    }
};

TEST(AcidFilter, FollowsItsFormulas) {
    std::mt19937 random(21);
    std::uniform_real_distribution<float> input(-0.8f, 0.8f);
    for (const float fc : {200.0f, 1500.0f, 9000.0f}) {
        for (const float r : {0.0f, 0.5f, 0.9f}) {
            const float R = float(std::tan(kPi * fc / 48000));
            const float nf = float(std::log10(0.05 * fc) / 3);
            FourStateMap maps[4];
            acidMaps(acidCoefficients(splat(R), splat(r), splat(nf)), maps);
            FourStateFilter filter;
            AcidReference reference;
            double worst = 0, peak = 0;
            for (int n = 0; n < 4000; ++n) {
                const float x = n % 400 < 200 ? input(random) : 0.3f;
                const double expected = reference.step(x, R, r, nf);
                const float y = filter.step(maps[0], splat(acidDrive(x)), kAcidStateLimit)[0];
                worst = std::max(worst, std::fabs(y - expected));
                peak = std::max(peak, std::fabs(expected));
            }
            EXPECT_LT(worst, 1e-4 * std::max(peak, 1.0)) << "fc " << fc << " r " << r;
        }
    }
}

TEST(AcidFilter, ClipsItsInputAtHalfScale) {
    FourStateMap maps[4];
    acidMaps(acidCoefficients(splat(float(std::tan(kPi * 800 / 48000))), splat(0.7f), splat(0.5f)),
             maps);
    FourStateFilter a, b;
    for (int n = 0; n < 2000; ++n) {
        const float sign = n % 100 < 50 ? 1.0f : -1.0f;
        ASSERT_EQ(a.step(maps[0], splat(acidDrive(0.6f * sign)), kAcidStateLimit)[0],
                  b.step(maps[0], splat(acidDrive(50.0f * sign)), kAcidStateLimit)[0]);
    }
}

// How fast the states of a filter whose maps repeat the given cycle grow or shrink with no
// input, per sample: the spectral radius of the cycle's product, to the power 1/length
// (below 1: stable), from the norm of the product's 2^24th power.
double growthPerSample(const std::vector<FourStateMap>& cycle) {
    using Matrix = std::array<std::array<double, 4>, 4>;
    const auto times = [](const Matrix& a, const Matrix& b) {
        Matrix c{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) c[i][j] += a[i][k] * b[k][j];
        return c;
    };
    Matrix product{};
    for (int i = 0; i < 4; ++i) product[i][i] = 1.0;
    for (const FourStateMap& map : cycle) {
        Matrix m;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] = map.fromState[j][i];
        product = times(m, product);
    }
    double logScale = 0.0;  // product^(2^k) = current x e^logScale
    for (int k = 0; k < 24; ++k) {
        product = times(product, product);
        double norm = 0.0;
        for (const auto& row : product)
            for (const double x : row) norm = std::max(norm, std::fabs(x));
        for (auto& row : product)
            for (double& x : row) x /= norm;
        logScale = 2.0 * logScale + std::log(norm);
    }
    return std::exp(logScale / (16777216.0 * double(cycle.size())));
}

// The acid filter's map as the voice builds it for a cutoff in Hz at a working rate.
FourStateMap acidMapAt(float cutoff, float resonance, float rate) {
    const float tangent = fastTanQuarterTurn(std::min(cutoff * (3.1415927f / rate), 1.5676547f));
    const float nf = std::clamp(fastLog10(cutoff * 0.05f) / 3.0f, 0.0f, 0.97f);
    FourStateMap maps[4];
    acidMaps(acidCoefficients(splat(tangent), splat(resonance), splat(nf)), maps);
    return maps[0];
}

TEST(AcidFilter, StaysStableForEveryCutoffAndResonanceAtEveryRate) {
    for (const float rate : {8000.0f, 11025.0f, 22050.0f, 32000.0f, 44100.0f, 192000.0f}) {
        for (float cutoff = 30.0f; cutoff <= 16000.0f; cutoff *= 1.08f) {
            for (const float resonance : {0.0f, 0.3f, 0.6f, 0.8f, 0.9f, 0.98f}) {
                ASSERT_LT(growthPerSample({acidMapAt(cutoff, resonance, rate)}), 1.0)
                    << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
            }
        }
    }
}

TEST(AcidFilter, StaysStableWhenItsCoefficientsSwitchEveryFewSamples) {
    // Pairs of settings alternating every 2 to 5 samples: faster than any envelope, LFO or
    // macro moves them (only a host sending new values every frame could).
    std::mt19937 random(8);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto setting = [&](float rate) {
        const float cutoff = 30.0f * std::pow(16000.0f / 30.0f, unit(random));
        const float resonance = unit(random) < 0.4f ? 0.98f : 0.98f * unit(random);
        return acidMapAt(cutoff, resonance, rate);
    };
    for (const float rate : {8000.0f, 22050.0f, 32000.0f}) {
        for (int trial = 0; trial < 400; ++trial) {
            const FourStateMap a = setting(rate), b = setting(rate);
            std::vector<FourStateMap> cycle;
            cycle.insert(cycle.end(), std::size_t(2 + trial % 4), a);
            cycle.insert(cycle.end(), std::size_t(2 + trial / 4 % 4), b);
            ASSERT_LT(growthPerSample(cycle), 1.0) << rate << " Hz, trial " << trial;
        }
    }
}

TEST(AcidFilter, ItsTangentIsLimitedOnlyBelow43kHz) {
    for (const float rate : {43000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        for (float cutoff = 30.0f; cutoff <= 16000.0f; cutoff += 7.0f) {
            const float tangent = fastTanQuarterTurn(std::min(cutoff * (3.1415927f / rate), 1.5676547f));
            const float nf = std::clamp(fastLog10(cutoff * 0.05f) / 3.0f, 0.0f, 0.97f);
            for (float resonance = 0.0f; resonance <= 0.98f; resonance += 0.02f)
                ASSERT_LE(tangent, acidTangentLimit(acidFeedback(resonance, nf)))
                    << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
        }
    }
}

TEST(LadderFilter, NeverGrowsHoweverItsCoefficientsMove) {
    // Each section is a rotation after a contraction: even a new cutoff and resonance on
    // every sample, anywhere up to the quarter-turn limit, never makes the states grow.
    std::mt19937 random(4);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int run = 0; run < 200; ++run) {
        FourStateFilter filter;
        filter.left = Float4{1.0f, -0.5f, 0.7f, 0.2f};
        const float start = std::sqrt(1.0f + 0.25f + 0.49f + 0.04f);
        for (int n = 0; n < 500; ++n) {
            FourStateMap maps[4];
            ladderMaps(ladderCoefficients(splat(fastTanQuarterTurn(1.5676547f * unit(random))),
                                          splat(0.98f * unit(random))),
                       maps);
            filter.step(maps[0], Float4{}, kLadderStateLimit);
            const Float4 s = filter.left;
            ASSERT_LE(std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + s[3] * s[3]), start * 1.0001f)
                << run << " " << n;
        }
    }
}

TEST(FourStateFilter, AStateOutOfRangeOrNotANumberStartsAfresh) {
    FourStateMap identity{};
    for (int j = 0; j < 4; ++j) identity.fromState[j][j] = 1.0f;
    // A state at or beyond the limit, or tiny, restarts; a channel with a state that is not a
    // number (or infinite, which makes one of 0 x infinity) restarts whole.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        FourStateFilter filter;
        filter.left = Float4{1000.0f, -999.0f, 1e-39f, 0.25f};
        filter.right = Float4{bad, 1.0f, 2.0f, 3.0f};
        filter.step(identity, Float4{}, 1000.0f);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(filter.left[i], (Float4{0.0f, -999.0f, 0.0f, 0.25f})[i]) << i;
            EXPECT_EQ(filter.right[i], 0.0f) << i;
        }
    }
}

// Envelopes driven through their gate counters at 48 kHz, a run of samples of one gate value
// at a time, as the voice does.
struct EnvelopeRun {
    GateCounters counters;
    AmpEnvelope amp;
    AmpEnvelopeTimes times;
    float previousGate = 0;
    EnvelopeRun(float attackSeconds, float decaySeconds, float sustain, float releaseSeconds) {
        times.attackLength = std::max(48000 * attackSeconds, 1.0f);
        times.inverseAttackLength = 1 / times.attackLength;
        times.sustain = sustain;
        times.decaySlope = (1 - sustain) / std::max(48000 * decaySeconds, 1.0f);
        times.inverseReleaseLength = 1 / std::max(48000 * releaseSeconds, 1.0f);
    }
    // The levels of the next frames samples.
    std::vector<float> render(float gate, int frames) {
        const bool trigger = !(previousGate > 0) && gate > 0;
        std::vector<float> held(frames), released(frames), levels(frames);
        counters.render(gate, previousGate, held.data(), released.data(), frames);
        previousGate = gate;
        renderEnvelope(amp, trigger, held.data(), released.data(), times, levels.data(), frames);
        return levels;
    }
};

TEST(AmpEnvelope, AttackTakesItsLengthInSamples) {
    EnvelopeRun run(0.001f, 0.3f, 0.7f, 0.3f);  // 48 samples
    const std::vector<float> levels = run.render(1, 20000);
    for (int n = 1; n <= 48; ++n) ASSERT_NEAR(levels[n - 1], n / 48.0, 1e-6) << n;
    // Then a linear decay to the sustain level over 0.3 s from 1.
    const double slope = 0.3 / 14400;
    for (int n = 49; n < 20000; ++n)
        ASSERT_NEAR(levels[n - 1], std::max(0.7, 1 - (n - 48) * slope), 1e-5) << n;
}

TEST(AmpEnvelope, RetriggerRisesFromTheCurrentLevel) {
    EnvelopeRun run(0.001f, 1.0f, 1.0f, 0.01f);  // release 480 samples
    run.amp.level = 0.6f;  // a voice still sounding at 0.6
    // 0.4 of the 48-sample attack: 19.2 samples to 1.
    const std::vector<float> levels = run.render(1, 20);
    for (int n = 1; n <= 19; ++n) ASSERT_NEAR(levels[n - 1], 0.6 + n / 48.0, 1e-6) << n;
    EXPECT_EQ(levels[19], 1.0f);
}

TEST(AmpEnvelope, ReleaseHoldsTheLevelReachedAndFadesIt) {
    EnvelopeRun run(0.1f, 0.3f, 0.7f, 0.01f);  // attack 4800, release 480 samples
    const float level = run.render(1, 1000).back();
    EXPECT_NEAR(level, 1000 / 4800.0, 1e-6);
    const std::vector<float> released = run.render(0, 481);
    for (int u = 1; u <= 480; ++u)
        ASSERT_NEAR(released[u - 1], (1000 / 4800.0) * (1 - u / 480.0), 1e-6) << u;
    EXPECT_EQ(released[480], 0.0f);
    // With sustain 0 the level decays to 0 while the gate is held.
    EnvelopeRun held(0.001f, 0.01f, 0.0f, 0.3f);
    EXPECT_NEAR(held.render(1, 48 + 480 + 1).back(), 0.0, 1e-6);
}

TEST(FilterEnvelope, RisesInTwoMillisecondsAndDecays) {
    GateCounters counters;
    FilterEnvelope envelope;
    FilterEnvelopeTimes times{96.0f, 1 / 96.0f, 12000.0f, 1 / 12000.0f};  // 48 kHz, 0.25 s
    const int frames = 12999;
    std::vector<float> held(frames), released(frames), levels(frames);
    counters.render(1, 0, held.data(), released.data(), frames);
    renderEnvelope(envelope, true, held.data(), released.data(), times, levels.data(), frames);
    for (int n = 1; n <= frames; ++n) {
        const double expected = std::max(0.0, std::min((96.0 - n) / 12000 + 1, n / 96.0));
        ASSERT_NEAR(levels[n - 1], expected, 1e-5) << n;
    }
}

}  // namespace
}  // namespace korvane
