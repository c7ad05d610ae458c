#include "dsp/effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "dsp/fast_tanh.h"
#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/working_rate.h"
#include "dsp/zone_limits.h"

namespace korvane {

namespace {

constexpr float kChorusLfoHz = 0.55f;
constexpr int kChorusMaxDistance = 2049;       // samples
constexpr float kMaxDelaySamples = 191999.0f;  // the longest echo at any rate
constexpr int kDelayMaxDistance = 192001;      // samples

// tanh(c·x)/sqrt(c) with c = 1 + 6·amount: more drive saturates harder at about the same
// loudness. Off (the input unchanged) unless amount is above 0.
struct Drive {
    bool on;
    float factor;
    float root;

    explicit Drive(float amount)
        : on(amount > 0.0f), factor(1.0f + 6.0f * amount), root(std::sqrt(factor)) {}

    float apply(float x) const { return on ? fastTanh(factor * x, root) : x; }
};

}  // namespace

struct Effects::Control {
    const char* label;
    float Effects::*zone;
    float init;
    float min;
    float max;
    float step;
};

const Effects::Control Effects::kControls[] = {
    {"chorus", &Effects::chorus_, 0.0f, 0.0f, 1.0f, 0.01f},
    {"delay_feedback", &Effects::delayFeedback_, 0.35f, 0.0f, 0.9f, 0.01f},
    {"delay_mix", &Effects::delayMix_, 0.0f, 0.0f, 1.0f, 0.01f},
    {"delay_seconds", &Effects::delaySeconds_, 0.326f, 0.01f, 2.0f, 0.0001f},
    {"delay_tone", &Effects::delayTone_, 3500.0f, 500.0f, 12000.0f, 1.0f},
    {"drive", &Effects::drive_, 0.0f, 0.0f, 1.0f, 0.01f},
    {"reverb_damp", &Effects::reverbDamp_, 0.4f, 0.0f, 1.0f, 0.01f},
    {"reverb_mix", &Effects::reverbMix_, 0.0f, 0.0f, 1.0f, 0.01f},
    {"reverb_size", &Effects::reverbSize_, 0.6f, 0.0f, 0.95f, 0.01f},
};

// Usable at once, at the common rate, until the engine initializes it with the host's.
Effects::Effects() { initializeInstance(kDefaultSampleRate); }

void Effects::setRateConstants(int sampleRate) {
    sampleRate_ = sampleRate;
    fs_ = workingRate(sampleRate);
    piOverFs_ = std::numbers::pi_v<float> / fs_;
    delayGlide_ = 44.1f / fs_;
    delayGlidePole_ = 1.0f - delayGlide_;
    chorusLfoStep_ = PhaseStep::split(kChorusLfoHz / fs_);
}

void Effects::resetControls() {
    for (const Control& control : kControls) this->*control.zone = control.init;
}

void Effects::clearState() {
    // All zero bits is every member's zero; assigning State{} would build 2 MB on the stack.
    static_assert(std::is_trivially_copyable_v<State>);
    std::memset(static_cast<void*>(&state_), 0, sizeof state_);
}

void Effects::declareControls(UI& ui) {
    ui.openGroup("Korvane FX");
    for (const Control& control : kControls)
        ui.addSlider(control.label, &(this->*control.zone), control.init, control.min, control.max,
                     control.step);
    ui.closeGroup();
}

void Effects::process(int count, const float* const* inputs, float* const* outputs) {
    if (count < 1) return;

    // Per block: the zones, read once, and what follows from them.
    const Drive drive(limitZoneMagnitude(drive_));
    const float chorus = limitZoneMagnitude(chorus_);
    const float chorusWet = 0.7f * chorus;
    const float dryGain = 1.0f - 0.5f * chorus;
    const float toneG = ToneFilter::coefficient(limitZoneMagnitude(delayTone_), piOverFs_);
    const float delayTarget = limitZoneMagnitude(delaySeconds_) * delayGlide_;
    // A loop gain above 1 would grow without bound, and damping outside [0, 1] amplifies.
    const float feedback = limitZone(delayFeedback_, -1.0f, 1.0f);
    const float delayMix = limitZoneMagnitude(delayMix_);
    const float reverbMix = limitZoneMagnitude(reverbMix_);
    const float size = limitZone(reverbSize_, -1.0f, 1.0f);
    const float damp = limitZone(reverbDamp_, 0.0f, 1.0f);
    const float oneMinusDamp = 1.0f - damp;

    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    float* outTail = outputs[2];
    State& s = state_;

    // The drive is a plain function of each input sample. Driving a chunk ahead keeps its
    // division and polynomial out of the per-sample chain, which the processor then overlaps.
    constexpr int kChunk = 128;
    float drivenLeft[kChunk];
    float drivenRight[kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int frames = std::min(count - start, kChunk);
        // Input that is subnormal, infinite or not a number counts as silence: the lines
        // would keep it, and the feedback paths spread it.
        forEachFrameGroup(frames, [&]<class V>(int n) {
            storeLanes(drivenLeft + n, normalOrZero(loadLanes<V>(inLeft + start + n)));
            storeLanes(drivenRight + n, normalOrZero(loadLanes<V>(inRight + start + n)));
        });
        for (int n = 0; n < frames; ++n) {
            drivenLeft[n] = drive.apply(drivenLeft[n]);
            drivenRight[n] = drive.apply(drivenRight[n]);
        }

        for (int n = 0; n < frames; ++n) {
            const std::uint32_t i = s.writeIndex;

            // Left: driven input into the chorus line.
            const float xL = drivenLeft[n];
            s.chorusLeft.write(i, xL);

            // Chorus LFO, a 0.55 Hz triangle from 0 to 2.
            const float lfo = s.chorusLfo.step(!s.started, chorusLfoStep_);

            // Left chorus tap, 3.5 to 6.5 ms behind.
            const float chorusL = s.chorusLeft.readInterpolated(i, (0.0015f * lfo + 0.0035f) * fs_,
                                                                kChorusMaxDistance);

            // The left delay line hears only the right side's previous echo.
            s.delayLeft.write(i, feedback * s.delayOutRight);

            // Delay time glides to its target; the read distance in samples.
            s.delayTime = flushToZero(s.delayTime * delayGlidePole_ + delayTarget);
            const float distance = std::min(s.delayTime * fs_, kMaxDelaySamples);

            // Left echo through its tone filter.
            const float yL = s.toneLeft.step(
                s.delayLeft.readInterpolated(i, distance, kDelayMaxDistance), toneG);

            // Right: driven input into the chorus line.
            const float xR = drivenRight[n];
            s.chorusRight.write(i, xR);

            // Right chorus tap, moving opposite to the left one.
            const float chorusR = s.chorusRight.readInterpolated(
                i, ((1.0f - 0.5f * lfo) * 0.003f + 0.0035f) * fs_, kChorusMaxDistance);

            // Only the right side's signal enters the delay, so echoes start right and
            // alternate.
            s.delayRight.write(i, feedback * s.delayOutLeft + dryGain * xR + chorusWet * chorusR);

            // Right echo through its own tone filter.
            const float yR = s.toneRight.step(
                s.delayRight.readInterpolated(i, distance, kDelayMaxDistance), toneG);
            s.delayOutLeft = yL;
            s.delayOutRight = yR;

            // Reverb of the mono sum of dry, chorus and echoes.
            const ReverbTaps taps = s.reverb.step(
                chorusWet * (chorusL + chorusR) + dryGain * (xL + xR) + delayMix * (yL + yR), size,
                damp, oneMinusDamp, i);

            // Outputs: the second half's tap on the left, the first half's on the right.
            const int frame = start + n;
            outLeft[frame] =
                chorusWet * chorusL + dryGain * xL + delayMix * yL + reverbMix * taps.b;
            outRight[frame] =
                chorusWet * chorusR + dryGain * xR + delayMix * yR + reverbMix * taps.a;
            outTail[frame] =
                std::max({std::fabs(yL), std::fabs(yR), std::fabs(taps.a), std::fabs(taps.b)});

            s.started = true;
            ++s.writeIndex;
        }
    }
    // Values beyond float range inside the reverb or the echoes (from input near the largest
    // float) would circulate there for good: start afresh.
    if (!s.finite()) clearState();
}

}  // namespace korvane
