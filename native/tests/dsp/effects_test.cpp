#include "dsp/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "dsp/zones.h"

namespace korvane {
namespace {

constexpr double kPi = std::numbers::pi;

struct Signals {
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> tail;
};

// One Effects block on the heap (it holds over 2 MB of lines) with its zones found by label.
struct Rig {
    std::unique_ptr<Effects> fx = std::make_unique<Effects>();
    Zones zones;

    explicit Rig(int rate = 48000) {
        fx->initialize(rate);
        fx->declareControls(zones);
    }

    float& zone(const std::string& label) {
        float* z = zones.findZone(label);
        if (z == nullptr) throw std::invalid_argument("no zone " + label);
        return *z;
    }

    // Only the named effect audible: no chorus, echoes or reverb in the outputs.
    void dryOnly() {
        zone("chorus") = 0.0f;
        zone("delay_mix") = 0.0f;
        zone("reverb_mix") = 0.0f;
    }

    // Processes the inputs in blocks of blockSize frames (the last one shorter).
    Signals run(const std::vector<float>& left, const std::vector<float>& right,
                int blockSize = 128) {
        const int frames = int(left.size());
        Signals out{std::vector<float>(frames), std::vector<float>(frames),
                    std::vector<float>(frames)};
        for (int start = 0; start < frames; start += blockSize) {
            const int count = std::min(blockSize, frames - start);
            const float* inputs[] = {left.data() + start, right.data() + start};
            float* outputs[] = {out.left.data() + start, out.right.data() + start,
                                out.tail.data() + start};
            fx->process(count, inputs, outputs);
        }
        return out;
    }

    Signals runSilence(int frames) {
        const std::vector<float> zero(frames, 0.0f);
        return run(zero, zero);
    }
};

std::vector<float> impulse(int frames, int at) {
    std::vector<float> x(frames, 0.0f);
    x[at] = 1.0f;
    return x;
}

std::vector<float> noise(int frames, unsigned seed, float amplitude = 0.5f) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> x(frames);
    for (float& v : x) v = uniform(generator);
    return x;
}

bool allFinite(const Signals& s) {
    const auto finite = [](const std::vector<float>& v) {
        return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
    };
    return finite(s.left) && finite(s.right) && finite(s.tail) &&
           std::all_of(s.tail.begin(), s.tail.end(), [](float x) { return x >= 0.0f; });
}

bool allZero(const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; });
}

// --- Declaration ---------------------------------------------------------------------------------

struct DeclaredControl {
    std::string kind;
    std::string label;
    float init, min, max, step;
    float* zone;
};

class RecordingUi : public UI {
public:
    std::vector<std::string> groups;
    int closed = 0;
    std::vector<DeclaredControl> controls;

    void openGroup(const char* label) override { groups.push_back(label); }
    void closeGroup() override { ++closed; }
    void addButton(const char* label, float* zone) override {
        controls.push_back({"button", label, 0, 0, 0, 0, zone});
    }
    void addToggle(const char* label, float* zone) override {
        controls.push_back({"toggle", label, 0, 0, 0, 0, zone});
    }
    void addSlider(const char* label, float* zone, float init, float min, float max,
                   float step) override {
        controls.push_back({"slider", label, init, min, max, step, zone});
    }
};

TEST(Effects, DeclaresItsControlsInOrderWithTheirRanges) {
    const auto fx = std::make_unique<Effects>();
    fx->initialize(48000);
    EXPECT_EQ(fx->inputCount(), 2);
    EXPECT_EQ(fx->outputCount(), 3);

    RecordingUi ui;
    fx->declareControls(ui);
    EXPECT_EQ(ui.groups, std::vector<std::string>{"Korvane FX"});
    EXPECT_EQ(ui.closed, 1);

    const DeclaredControl expected[] = {
        {"slider", "chorus", 0, 0, 1, 0.01f, nullptr},
        {"slider", "delay_feedback", 0.35f, 0, 0.9f, 0.01f, nullptr},
        {"slider", "delay_mix", 0, 0, 1, 0.01f, nullptr},
        {"slider", "delay_seconds", 0.326f, 0.01f, 2, 0.0001f, nullptr},
        {"slider", "delay_tone", 3500, 500, 12000, 1, nullptr},
        {"slider", "drive", 0, 0, 1, 0.01f, nullptr},
        {"slider", "reverb_damp", 0.4f, 0, 1, 0.01f, nullptr},
        {"slider", "reverb_mix", 0, 0, 1, 0.01f, nullptr},
        {"slider", "reverb_size", 0.6f, 0, 0.95f, 0.01f, nullptr},
    };
    ASSERT_EQ(ui.controls.size(), std::size(expected));
    const auto* begin = reinterpret_cast<const char*>(fx.get());
    for (std::size_t k = 0; k < ui.controls.size(); ++k) {
        const DeclaredControl& got = ui.controls[k];
        const DeclaredControl& want = expected[k];
        SCOPED_TRACE(want.label);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.label, want.label);
        EXPECT_EQ(got.init, want.init);
        EXPECT_EQ(got.min, want.min);
        EXPECT_EQ(got.max, want.max);
        EXPECT_EQ(got.step, want.step);
        // Each zone is its own cell inside the instance, holding the initial value.
        const auto* cell = reinterpret_cast<const char*>(got.zone);
        EXPECT_TRUE(cell >= begin && cell + sizeof(float) <= begin + sizeof(Effects));
        EXPECT_EQ(*got.zone, want.init);
        for (std::size_t j = 0; j < k; ++j) EXPECT_NE(got.zone, ui.controls[j].zone);
    }

    // resetControls restores the initial values and leaves the rate alone.
    for (const DeclaredControl& c : ui.controls) *c.zone = 123.0f;
    fx->resetControls();
    for (std::size_t k = 0; k < ui.controls.size(); ++k)
        EXPECT_EQ(*ui.controls[k].zone, expected[k].init) << expected[k].label;
    EXPECT_EQ(fx->sampleRate(), 48000);
}

// --- Drive and chorus ----------------------------------------------------------------------------

TEST(Effects, DriveIsTanhOfTheScaledInputOverTheRootOfTheScale) {
    const std::vector<float> x = {-3.0f, -1.0f, -0.3f, -1e-3f, 0.0f, 0.05f, 0.25f, 1.0f, 2.5f};
    for (const float drive : {0.0f, -0.5f, 0.2f, 0.5f, 1.0f}) {
        SCOPED_TRACE(drive);
        Rig rig;
        rig.dryOnly();
        rig.zone("drive") = drive;
        const Signals out = rig.run(x, x);
        const double c = 1.0 + 6.0 * drive;
        for (std::size_t n = 0; n < x.size(); ++n) {
            if (drive > 0.0f) {
                const double expected = std::tanh(c * x[n]) / std::sqrt(c);
                EXPECT_NEAR(out.left[n], expected, 2e-7 + 1e-6 * std::fabs(expected)) << x[n];
            } else {
                EXPECT_EQ(out.left[n], x[n]);  // off: untouched, and chorus 0 keeps dry gain 1
            }
            EXPECT_EQ(out.left[n], out.right[n]);
        }
    }
    Rig rig;
    rig.dryOnly();
    rig.zone("drive") = 1.0f;
    EXPECT_NEAR(rig.run({1.0f}, {1.0f}).left[0], 0.378f, 5e-4f);
}

// The chorus delay in samples at frame n after a state reset, from the 0.55 Hz triangle that
// starts at phase 0: left 3.5 ms + 1.5 ms·C, right 3.5 ms + 3 ms·(1 - C/2).
double chorusDelay(bool left, double fs, double n) {
    const double p = std::fmod(n * 0.55 / fs, 1.0);
    const double c = 2.0 * (1.0 - std::fabs(2.0 * p - 1.0));
    return (left ? 0.0015 * c + 0.0035 : (1.0 - 0.5 * c) * 0.003 + 0.0035) * fs;
}

struct ChorusCase {
    int rate;
    double fs;  // the working rate the block must use
    int at;     // frame of the impulse
};

TEST(Effects, ChorusAddsAMovingCopyAtFullWetGainOverHalfDryGain) {
    const ChorusCase cases[] = {
        {48000, 48000, 0},     {48000, 48000, 10000}, {48000, 48000, 30000},
        {48000, 48000, 43636},  // half an LFO cycle: left at its longest, right at its shortest
        {400000, 192000, 0},   {30, 50, 0},
    };
    for (const ChorusCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rate " << c.rate << ", impulse at " << c.at);
        Rig rig(c.rate);
        EXPECT_EQ(rig.fx->sampleRate(), c.rate);
        rig.dryOnly();
        rig.zone("chorus") = 1.0f;
        const int frames = c.at + 2000;
        const std::vector<float> x = impulse(frames, c.at);
        const Signals out = rig.run(x, x);
        for (const bool left : {true, false}) {
            const std::vector<float>& y = left ? out.left : out.right;
            double sum = 0.0, moment = 0.0;
            for (int n = 0; n < frames; ++n) {
                const double wet = y[n] - 0.5 * x[n];  // dry gain 1 - 0.5·chorus
                sum += wet;
                moment += wet * (n - c.at);
            }
            EXPECT_NEAR(sum, 0.7, 0.005) << "wet gain 0.7·chorus, left " << left;
            const double expected = chorusDelay(left, c.fs, c.at + chorusDelay(left, c.fs, c.at));
            EXPECT_NEAR(moment / sum, expected, 0.02) << "left " << left;
        }
    }
}

// --- Delay ---------------------------------------------------------------------------------------

// The delay time glide in single precision, ds = ds·(1 - 44.1/fs) + seconds·(44.1/fs), and
// the read distance min(ds·fs, 191999) samples. In single precision the glide stops within
// about a sample (more at high rates) of its target, where a step no longer changes ds.
struct DelayGlide {
    float fs;
    float ds = 0.0f;

    float step(float seconds) {
        const float glide = 44.1f / fs;
        ds = ds * (1.0f - glide) + seconds * glide;
        return std::min(ds * fs, 191999.0f);
    }
    float run(float seconds, int frames) {
        float distance = 0.0f;
        for (int n = 0; n < frames; ++n) distance = step(seconds);
        return distance;
    }
};

// With "delay_tone" at a quarter of the rate the tone filter is the two-tap average
// (tan(π/4) = 1, G = 1/2), so an echo spreads over three samples at most.
void setPlainDelay(Rig& rig, float seconds, float feedback, float fs) {
    rig.dryOnly();
    rig.zone("delay_mix") = 1.0f;
    rig.zone("delay_seconds") = seconds;
    rig.zone("delay_feedback") = feedback;
    rig.zone("delay_tone") = fs / 4.0f;
}

struct Echo {
    bool left;
    double sum;  // the echo's total, which the tone filter (unity gain at 0 Hz) keeps
};

struct PingPongCase {
    const char* name;
    bool impulseLeft;
    float feedback;
    std::vector<Echo> echoes;
};

TEST(Effects, EchoesStartRightAndAlternateSidesScaledByTheFeedback) {
    const PingPongCase cases[] = {
        {"right input, feedback 0.9",
         false,
         0.9f,
         {{false, 1.0}, {true, 0.9}, {false, 0.81}, {true, 0.729}, {false, 0.6561}}},
        {"right input, feedback 0", false, 0.0f, {{false, 1.0}}},
        {"left input, feedback 0.9", true, 0.9f, {}},
    };
    constexpr int kDelay = 4800;  // 0.1 s at 48 kHz, to within a sample once settled
    const double distance = DelayGlide{48000.0f}.run(0.1f, 48000);
    ASSERT_NEAR(distance, kDelay, 1.0);
    for (const PingPongCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        setPlainDelay(rig, 0.1f, c.feedback, 48000.0f);
        rig.runSilence(48000);  // the delay time settles from 0 (about 44 time constants)
        const int frames = 5 * kDelay + 2000;  // up to before the sixth echo
        const std::vector<float> x = impulse(frames, 10);
        const std::vector<float> zero(frames, 0.0f);
        Signals out = rig.run(c.impulseLeft ? x : zero, c.impulseLeft ? zero : x);
        (c.impulseLeft ? out.left : out.right)[10] -= 1.0f;  // remove the dry impulse

        // Echo m (from 1) arrives m delays later, plus one sample per side change and half a
        // sample per pass through the two-tap tone filter.
        for (std::size_t k = 0; k < c.echoes.size(); ++k) {
            const Echo& echo = c.echoes[k];
            const double m = double(k + 1);
            std::vector<float>& y = echo.left ? out.left : out.right;
            const int from = 10 + int(k + 1) * (kDelay + 1) - 10;
            double sum = 0.0, moment = 0.0;
            for (int n = from; n < from + 20 + int(k); ++n) {
                sum += y[n];
                moment += y[n] * n;
                y[n] = 0.0f;  // whatever is left afterwards must be silence
            }
            EXPECT_NEAR(sum, echo.sum, 2e-5) << "echo " << m;
            EXPECT_NEAR(moment / sum, 10 + m * (distance + 1.5) - 1.0, 0.01) << "echo " << m;
        }
        EXPECT_TRUE(allZero(out.left)) << "unexpected signal on the left";
        EXPECT_TRUE(allZero(out.right)) << "unexpected signal on the right";
    }
}

// The delay line read distance, from a ramp on the right input: linear interpolation of a ramp
// is exact, so the echo of x[m] = (m - m0)·scale at frame n is (n - K - m0)·scale, averaged
// over frames n and n - 1 by the two-tap tone filter.
struct RampProbe {
    Rig& rig;
    double m0;
    double scale = 1.0 / 65536.0;
    int frame = 0;

    std::vector<double> run(int frames) {
        std::vector<float> x(frames);
        for (int n = 0; n < frames; ++n) x[n] = float((frame + n - m0) * scale);
        const Signals out = rig.run(std::vector<float>(frames, 0.0f), x);
        std::vector<double> distance(frames);
        for (int n = 0; n < frames; ++n)
            distance[n] = (frame + n - 0.5 - m0) - double(out.right[n] - x[n]) / scale;
        frame += frames;
        return distance;  // the mean of K at n and n - 1
    }
};

struct DistanceCase {
    int rate;
    float seconds;
    double expected;  // samples
};

TEST(Effects, DelayReadDistanceSettlesAtTheDelayTimeUpTo191999Samples) {
    const DistanceCase cases[] = {
        {48000, 0.5f, 24000.0},
        {44100, 0.326f, 0.326 * 44100},
        {192000, 2.0f, 191999.0},  // capped: 2 s does not fit the line at this rate
        {384000, 0.25f, 48000.0},  // the working rate is limited to 192000 Hz
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.seconds << " s");
        Rig rig(c.rate);
        const float fs = float(std::min(c.rate, 192000));
        setPlainDelay(rig, c.seconds, 0.0f, fs);
        const int frames = int(fs) + int(c.expected) + 1000;
        RampProbe probe{rig, frames - c.expected};
        const std::vector<double> distance = probe.run(frames);
        DelayGlide glide{fs};
        const double before = glide.run(c.seconds, frames - 1), last = glide.step(c.seconds);
        EXPECT_NEAR(distance.back(), 0.5 * (before + last), 0.02);
        EXPECT_NEAR(distance.back(), c.expected, c.expected / 4000.0);
    }
}

TEST(Effects, DelayTimeGlidesWithATimeConstantOf1Over44Point1Seconds) {
    Rig rig;
    setPlainDelay(rig, 0.5f, 0.0f, 48000.0f);
    RampProbe probe{rig, 0.0};
    probe.run(48000);  // settled at about 24000 samples
    rig.zone("delay_seconds") = 0.25f;
    const std::vector<double> distance = probe.run(6000);

    DelayGlide glide{48000.0f};
    const double settled = glide.run(0.5f, 48000);
    std::vector<double> expected = {settled};
    for (int n = 1; n < 6000; ++n) expected.push_back(glide.step(0.25f));
    // Exponentially, K(n) = 12000 + (K(0) - 12000)·(1 - 44.1/fs)^n for n frames after the step.
    const double a = 1.0 - 44.1 / 48000.0;
    for (const int n : {1, 100, 545, 1089, 2178, 5999}) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(distance[n - 1], 0.5 * (expected[n] + expected[n - 1]), 0.02);
        EXPECT_NEAR(expected[n], 12000.0 + (settled - 12000.0) * std::pow(a, n), 2.0);
    }
    // One time constant (22.7 ms) covers 1 - 1/e of the step.
    EXPECT_NEAR(distance[1088], 12000.0 + 12000.0 / std::numbers::e, 12.0);
}

struct ToneCase {
    float toneHz;
    double inputHz;  // a whole number of cycles in 480 frames
};

TEST(Effects, EchoesPassAOnePoleLowpassAtTheToneFrequency) {
    const ToneCase cases[] = {{3000, 3000}, {3000, 1000}, {500, 2000}, {12000, 6000}, {8000, 100}};
    const double distance = DelayGlide{48000.0f}.run(0.1f, 48000);
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tone " << c.toneHz << " Hz, input " << c.inputHz);
        Rig rig;
        setPlainDelay(rig, 0.1f, 0.0f, 48000.0f);
        rig.zone("delay_tone") = c.toneHz;
        rig.runSilence(48000);
        constexpr int kFrames = 4800 + 4000;
        std::vector<float> x(kFrames);
        for (int n = 0; n < kFrames; ++n)
            x[n] = float(std::sin(2.0 * kPi * c.inputHz * n / 48000.0));
        const Signals out = rig.run(std::vector<float>(kFrames, 0.0f), x);

        // The echo's amplitude in the steady state, by projection on the input frequency.
        double s = 0.0, q = 0.0;
        constexpr int kFrom = 4800 + 2000, kCount = 1920;
        for (int n = kFrom; n < kFrom + kCount; ++n) {
            const double wet = double(out.right[n]) - x[n];
            const double w = 2.0 * kPi * c.inputHz * n / 48000.0;
            s += wet * std::sin(w);
            q += wet * std::cos(w);
        }
        const double amplitude = 2.0 * std::hypot(s, q) / kCount;
        // The bilinear one-pole: |H| = 1/sqrt(1 + (tan(πf/fs)/tan(πfc/fs))²).
        const double ratio =
            std::tan(kPi * c.inputHz / 48000.0) / std::tan(kPi * c.toneHz / 48000.0);
        // The read between two samples adds the linear interpolation's response.
        const double f = distance - std::floor(distance), w = 2.0 * kPi * c.inputHz / 48000.0;
        const double interpolation = std::sqrt(1.0 - 2.0 * f * (1.0 - f) * (1.0 - std::cos(w)));
        EXPECT_NEAR(amplitude, interpolation / std::sqrt(1.0 + ratio * ratio), 1e-3);
    }
}

// --- Mixes, reverb and tail level ----------------------------------------------------------------

struct HiddenCase {
    const char* mix;  // set to 0
    std::vector<std::pair<const char*, std::pair<float, float>>> varied;
};

TEST(Effects, AZeroMixHidesItsEffectFromTheOutputsAndTheReverbSend) {
    const HiddenCase cases[] = {
        {"delay_mix",
         {{"delay_seconds", {0.05f, 0.12f}},
          {"delay_feedback", {0.9f, 0.2f}},
          {"delay_tone", {9000.0f, 800.0f}}}},
        {"reverb_mix", {{"reverb_size", {0.95f, 0.1f}}, {"reverb_damp", {0.0f, 0.9f}}}},
    };
    const std::vector<float> left = noise(24000, 1), right = noise(24000, 2);
    for (const HiddenCase& c : cases) {
        SCOPED_TRACE(c.mix);
        const auto render = [&](int variant, float mix) {
            Rig rig;
            rig.zone("drive") = 0.3f;
            rig.zone("chorus") = 0.5f;
            rig.zone("delay_mix") = 0.7f;
            rig.zone("reverb_mix") = 0.6f;
            rig.zone(c.mix) = mix;
            for (const auto& [label, values] : c.varied)
                rig.zone(label) = variant == 0 ? values.first : values.second;
            return rig.run(left, right);
        };
        const Signals a = render(0, 0.0f), b = render(1, 0.0f);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
        // The varied zones do matter once the mix is up.
        EXPECT_NE(render(0, 0.5f).left, render(1, 0.5f).left);
    }
}

struct Taps {
    std::vector<double> first;   // heard on the right
    std::vector<double> second;  // heard on the left
};

// The reverb's taps for an impulse on the right input alone.
Taps reverbImpulseTaps(float size, float damp, int frames) {
    Rig rig;
    rig.dryOnly();
    rig.zone("reverb_mix") = 1.0f;
    rig.zone("reverb_size") = size;
    rig.zone("reverb_damp") = damp;
    const std::vector<float> x = impulse(frames, 0);
    const Signals out = rig.run(std::vector<float>(frames, 0.0f), x);
    Taps taps;
    for (int n = 0; n < frames; ++n) {
        taps.first.push_back(double(out.right[n]) - x[n]);
        taps.second.push_back(out.left[n]);
    }
    return taps;
}

TEST(Effects, ReverbSizeZeroLeavesOnlyTheDiffusedInputInBothTaps) {
    const int frames = 48000;
    const Taps taps = reverbImpulseTaps(0.0f, 0.0f, frames);
    EXPECT_NEAR(taps.first[0], taps.second[0], 1e-7);
    for (int n = 1; n < frames; ++n) ASSERT_EQ(taps.first[n], taps.second[n]) << n;

    // The input lowpass, 0.49975·x + 0.0005 of its own value two samples before, into the
    // four diffusers, each with the impulse response g, then (1 - g²)·(-g)^(k-1) at k delays.
    constexpr int kCheck = 4000;
    std::vector<double> expected(kCheck, 0.0);
    for (int n = 0; n < kCheck; n += 2) expected[n] = 0.49975 * std::pow(0.0005, n / 2);
    const struct {
        int delay;
        double g;
    } diffusers[] = {{143, 0.75}, {108, 0.75}, {380, 0.625}, {278, 0.625}};
    for (const auto& d : diffusers) {
        std::vector<double> next(kCheck, 0.0);
        for (int n = 0; n < kCheck; ++n)
            for (int k = 0; k * d.delay <= n; ++k) {
                const double h = k == 0 ? d.g : (1.0 - d.g * d.g) * std::pow(-d.g, k - 1);
                next[n] += h * expected[n - k * d.delay];
            }
        expected = next;
    }
    const std::vector<double>& e = taps.second;
    for (int n = 0; n < kCheck; ++n) ASSERT_NEAR(e[n], expected[n], 1e-7) << n;
    // Allpasses keep the energy of their input.
    double energy = 0.0;
    for (const double v : e) energy += v * v;
    EXPECT_NEAR(energy, 0.49975 * 0.49975 / (1.0 - 0.0005 * 0.0005), 1e-5);
}

TEST(Effects, EchoesReachTheReverbScaledByTheDelayMix) {
    // Size 0 leaves the diffused send in the taps; the allpasses pass 0 Hz at unity and the
    // input lowpass at 0.49975/(1 - 0.0005), so the left output (the second tap) sums to half
    // of the send's sum: the dry impulse plus delay_mix times its single echo.
    for (const float mix : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(mix);
        Rig rig;
        setPlainDelay(rig, 0.1f, 0.0f, 48000.0f);
        rig.zone("delay_mix") = mix;
        rig.zone("reverb_mix") = 1.0f;
        rig.zone("reverb_size") = 0.0f;
        rig.runSilence(48000);  // a gliding read position would stretch the echo
        const int frames = 60000;
        const Signals out = rig.run(std::vector<float>(frames, 0.0f), impulse(frames, 0));
        double sum = 0.0;
        for (const float v : out.left) sum += v;
        EXPECT_NEAR(sum, 0.49975 / (1.0 - 0.0005) * (1.0 + mix), 1e-5);
    }
}

struct TankCase {
    float size;
    float damp;
};

TEST(Effects, EachTankHalfAddsItsFirstEchoesAfterItsDelays) {
    constexpr int kFrames = 9000;
    const std::vector<double> e = reverbImpulseTaps(0.0f, 0.0f, kFrames).second;
    const TankCase cases[] = {{0.5f, 0.0f}, {0.9f, 0.4f}, {-0.7f, 0.2f}, {0.95f, 1.0f}};
    for (const TankCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << ", damp " << c.damp);
        const Taps taps = reverbImpulseTaps(c.size, c.damp, kFrames);
        const struct {
            const char* name;
            const std::vector<double>& tap;
            int arrival;  // 1 + tank delay + output delay, samples
            int allpass;  // the first allpass's delay, samples
            int decay;    // the decay allpass's delay, samples
        } halves[] = {{"first", taps.first, 1 + 4453 + 1800, 673, 1801},
                      {"second", taps.second, 1 + 4217 + 2656, 909, 2657}};
        for (const auto& half : halves) {
            SCOPED_TRACE(half.name);
            // A half's input is the other half's tap of the previous sample, which carries the
            // diffused input e. Until the decay allpass or the first allpass recirculates a
            // second time, the half's impulse response is: the first allpass's -0.7 now and
            // 1 - 0.7² one allpass delay later, through the damping lowpass (1 - d)·d^j, the
            // decay allpass's immediate 0.5 of size times its input, and size at the tap.
            const int length = std::min(2 * half.allpass, half.decay);
            std::vector<double> kernel(length);
            for (int j = 0; j < length; ++j) {
                const auto damped = [&](int k) { return (1.0 - c.damp) * std::pow(c.damp, k); };
                const double allpass =
                    -0.7 * damped(j) + (j >= half.allpass ? 0.51 * damped(j - half.allpass) : 0.0);
                kernel[j] = c.size * c.size * 0.5 * allpass;
            }
            for (int n = 0; n < half.arrival + length; ++n) {
                double expected = e[n];
                for (int j = 0; j < length && n - half.arrival - j >= 0; ++j)
                    expected += kernel[j] * e[n - half.arrival - j];
                ASSERT_NEAR(half.tap[n], expected, 1e-7) << n;
            }
        }
    }
}

TEST(Effects, TailLevelIsTheLargestMagnitudeOfEchoesAndReverbTaps) {
    const std::vector<float> left = noise(30000, 3), right = noise(30000, 4);
    const auto render = [&](float reverbMix) {
        Rig rig;
        rig.zone("delay_mix") = 1.0f;
        rig.zone("delay_seconds") = 0.05f;
        rig.zone("delay_feedback") = 0.6f;
        rig.zone("reverb_mix") = reverbMix;
        return rig.run(left, right);
    };
    // The reverb mix changes nothing inside, so the two renders differ by the taps alone, and
    // the first one differs from its input by the echoes alone.
    const Signals echoes = render(0.0f), both = render(1.0f);
    EXPECT_EQ(echoes.tail, both.tail);
    for (std::size_t n = 0; n < left.size(); ++n) {
        const float yL = echoes.left[n] - left[n], yR = echoes.right[n] - right[n];
        const float tB = both.left[n] - echoes.left[n], tA = both.right[n] - echoes.right[n];
        const float expected =
            std::max({std::fabs(yL), std::fabs(yR), std::fabs(tA), std::fabs(tB)});
        ASSERT_NEAR(echoes.tail[n], expected, 1e-6f) << n;
    }
}

// --- Silence, bad zones, real-time rules ---------------------------------------------------------

void setEverythingOn(Rig& rig) {
    rig.zone("drive") = 1.0f;
    rig.zone("chorus") = 1.0f;
    rig.zone("delay_mix") = 1.0f;
    rig.zone("delay_feedback") = 0.9f;
    rig.zone("delay_seconds") = 0.05f;
    rig.zone("delay_tone") = 12000.0f;
    rig.zone("reverb_mix") = 1.0f;
    rig.zone("reverb_size") = 0.95f;
    rig.zone("reverb_damp") = 0.0f;
}

TEST(Effects, SilenceInGivesSilenceOutOnceTheLinesAreClear) {
    Rig rig;
    setEverythingOn(rig);
    Signals out = rig.runSilence(48000);
    EXPECT_TRUE(allZero(out.left) && allZero(out.right) && allZero(out.tail)) << "fresh block";

    rig.run(noise(4800, 5), noise(4800, 6));
    rig.fx->clearState();
    out = rig.runSilence(48000);
    EXPECT_TRUE(allZero(out.left) && allZero(out.right) && allZero(out.tail)) << "cleared";

    // With the default decay the lines flush themselves to exact zeros.
    rig.fx->resetControls();
    rig.zone("delay_mix") = 1.0f;
    rig.zone("reverb_mix") = 1.0f;
    rig.run(noise(4800, 7), noise(4800, 8));
    int silentFrom = -1;
    for (int second = 0; second < 120 && silentFrom < 0; ++second) {
        out = rig.runSilence(48000);
        if (allZero(out.tail)) silentFrom = second;
    }
    ASSERT_GE(silentFrom, 0) << "still not silent after two minutes";
    out = rig.runSilence(96000);
    EXPECT_TRUE(allZero(out.left) && allZero(out.right) && allZero(out.tail));
}

TEST(Effects, CountBelowOneChangesNothing) {
    const std::vector<float> left = noise(2000, 9), right = noise(2000, 10);
    Rig a, b;
    setEverythingOn(a);
    setEverythingOn(b);
    float sentinel[3] = {7.0f, 7.0f, 7.0f};
    float* outputs[] = {&sentinel[0], &sentinel[1], &sentinel[2]};
    const float* inputs[] = {left.data(), right.data()};
    a.fx->process(0, inputs, outputs);
    a.fx->process(-3, inputs, outputs);
    EXPECT_EQ(sentinel[0], 7.0f);
    EXPECT_EQ(sentinel[2], 7.0f);
    const Signals outA = a.run(left, right), outB = b.run(left, right);
    EXPECT_EQ(outA.left, outB.left);
    EXPECT_EQ(outA.tail, outB.tail);
}

TEST(Effects, BlockSizeDoesNotChangeTheSound) {
    const std::vector<float> left = noise(6000, 17), right = noise(6000, 18);
    const auto render = [&](int blockSize) {
        Rig rig;
        setEverythingOn(rig);
        return rig.run(left, right, blockSize);
    };
    const Signals reference = render(128);
    for (const int blockSize : {1, 37, 129, 300, 6000}) {
        SCOPED_TRACE(blockSize);
        const Signals out = render(blockSize);
        EXPECT_EQ(out.left, reference.left);
        EXPECT_EQ(out.right, reference.right);
        EXPECT_EQ(out.tail, reference.tail);
    }
}

TEST(Effects, StaysFiniteForAnyZoneValue) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf, 1e30f, -1e30f,
                         std::numeric_limits<float>::max()};
    const std::vector<float> left = noise(48000, 11), right = noise(48000, 12);
    const std::vector<float> afterLeft = noise(24000, 13), afterRight = noise(24000, 14);
    Rig rig;
    std::vector<std::string> labels;
    for (const ZoneEntry& entry : rig.zones.entries) labels.push_back(entry.label);
    ASSERT_EQ(labels.size(), 9u);
    for (const bool everythingOn : {false, true}) {
        for (const std::string& label : labels) {
            for (const float value : bad) {
                SCOPED_TRACE(::testing::Message() << label << " = " << value
                                                  << (everythingOn ? ", all effects on" : ""));
                rig.fx->clearState();
                rig.fx->resetControls();
                if (everythingOn) setEverythingOn(rig);
                const float good = rig.zone(label);
                rig.zone(label) = value;
                EXPECT_TRUE(allFinite(rig.run(left, right)));
                rig.zone(label) = good;  // and the state is not poisoned
                EXPECT_TRUE(allFinite(rig.run(afterLeft, afterRight)));
            }
        }
    }
}

bool allFiniteFrom(const Signals& s, std::size_t from) {
    for (const std::vector<float>* channel : {&s.left, &s.right, &s.tail})
        for (std::size_t i = from; i < channel->size(); ++i)
            if (!std::isfinite((*channel)[i])) return false;
    return true;
}

TEST(Effects, InputThatIsNotANumberOrBeyondFloatRangeLeavesNoLastingTrace) {
    // Bad input in the third block of 128 frames. Values that are not numbers count as
    // silence at once; values near the largest float overflow inside the chain, which starts
    // afresh by the end of their block.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf,
                            std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(bad);
        Rig rig;
        setEverythingOn(rig);
        std::vector<float> left = noise(48000, 19), right = noise(48000, 20);
        for (int i = 256; i < 300; ++i) left[i] = right[i] = bad;
        const Signals out = rig.run(left, right);
        EXPECT_TRUE(allFiniteFrom(out, 384));
        if (std::isnan(bad) || std::isinf(bad)) {
            EXPECT_TRUE(allFiniteFrom(out, 0));
        }
        // The chain still works: the echoes and the reverb of the later input are there.
        EXPECT_GT(*std::max_element(out.tail.begin() + 24000, out.tail.end()), 0.01f);
    }
}

TEST(Effects, SubnormalInputLeavesNoTrace) {
    // Subnormal input, then silence: nothing of it is kept in a line to come back later.
    Rig rig;
    setEverythingOn(rig);
    rig.zone("drive") = 0.0f;
    std::vector<float> tiny(4800);
    for (std::size_t i = 0; i < tiny.size(); ++i) tiny[i] = (i % 2 ? -1.0f : 1.0f) * 1e-39f * float(1 + i % 7);
    Signals out = rig.run(tiny, tiny);
    const Signals after = rig.runSilence(48000);
    out.left.insert(out.left.end(), after.left.begin(), after.left.end());
    out.right.insert(out.right.end(), after.right.begin(), after.right.end());
    out.tail.insert(out.tail.end(), after.tail.begin(), after.tail.end());
    EXPECT_TRUE(allZero(out.left) && allZero(out.right) && allZero(out.tail));
}

TEST(Effects, ProcessAllocatesNothing) {
    Rig rig;
    setEverythingOn(rig);
    const std::vector<float> left = noise(128, 15), right = noise(128, 16);
    std::vector<float> outLeft(128), outRight(128), outTail(128);
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data(), outTail.data()};
    float& seconds = rig.zone("delay_seconds");
    float& tone = rig.zone("delay_tone");
    testing::AllocationScope scope;
    for (int block = 0; block < 2000; ++block) {
        seconds = 0.05f + 0.0001f * float(block % 100);
        tone = 500.0f + float(block);
        rig.fx->process(128, inputs, outputs);
    }
    EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
}  // namespace korvane
