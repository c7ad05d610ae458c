#include "dsp/voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/fast_math.h"
#include "dsp/flush.h"

namespace korvane {

namespace {

enum class ControlKind { Button, Toggle, Slider };

struct VoiceControlInfo {
    const char* label;
    ControlKind kind;
    int zone;
    float init, min, max, step;
};

constexpr int depth1(ModTarget target) { return Voice::depthZone(0, target); }
constexpr int depth2(ModTarget target) { return Voice::depthZone(1, target); }

using enum ModTarget;

// Declaration order; the depths follow the string order of their labels.
constexpr VoiceControlInfo kVoiceControls[] = {
    {"acid_filter", ControlKind::Toggle, Voice::kAcidFilter, 0, 0, 1, 1},
    {"attack", ControlKind::Slider, Voice::kAttack, 0.005f, 0.001f, 4, 0.001f},
    {"cutoff", ControlKind::Slider, Voice::kCutoff, 1800, 40, 16000, 1},
    {"decay", ControlKind::Slider, Voice::kDecay, 0.3f, 0.001f, 4, 0.001f},
    {"detune", ControlKind::Slider, Voice::kDetune, 0.3f, 0, 1, 0.01f},
    {"env_amount", ControlKind::Slider, Voice::kEnvAmount, 0.5f, 0, 1, 0.01f},
    {"filter_decay", ControlKind::Slider, Voice::kFilterDecay, 0.25f, 0.005f, 4, 0.001f},
    {"freq", ControlKind::Slider, Voice::kFreq, 220, 20, 8000, 0.01f},
    {"gain", ControlKind::Slider, Voice::kGain, 0.5f, 0, 1, 0.01f},
    {"gate", ControlKind::Button, Voice::kGate, 0, 0, 1, 1},
    {"glide", ControlKind::Slider, Voice::kGlide, 0, 0, 1, 0.001f},
    {"hoover", ControlKind::Slider, Voice::kHoover, 0, 0, 1, 0.01f},
    {"key_track", ControlKind::Slider, Voice::kKeyTrack, 0, 0, 1, 0.01f},
    {"mod-l1-t0", ControlKind::Slider, depth1(Pitch), 0, -1, 1, 0.0001f},
    {"mod-l1-t1", ControlKind::Slider, depth1(Cutoff), 0, -1, 1, 0.0001f},
    {"mod-l1-t10", ControlKind::Slider, depth1(Hoover), 0, -1, 1, 0.0001f},
    {"mod-l1-t11", ControlKind::Slider, depth1(Volume), 0, -1, 1, 0.0001f},
    {"mod-l1-t12", ControlKind::Slider, depth1(Pan), 0, -1, 1, 0.0001f},
    {"mod-l1-t2", ControlKind::Slider, depth1(Resonance), 0, -1, 1, 0.0001f},
    {"mod-l1-t3", ControlKind::Slider, depth1(Detune), 0, -1, 1, 0.0001f},
    {"mod-l1-t4", ControlKind::Slider, depth1(Width), 0, -1, 1, 0.0001f},
    {"mod-l1-t5", ControlKind::Slider, depth1(Supersaw), 0, -1, 1, 0.0001f},
    {"mod-l1-t6", ControlKind::Slider, depth1(Pulse), 0, -1, 1, 0.0001f},
    {"mod-l1-t7", ControlKind::Slider, depth1(Sub), 0, -1, 1, 0.0001f},
    {"mod-l1-t8", ControlKind::Slider, depth1(Noise), 0, -1, 1, 0.0001f},
    {"mod-l1-t9", ControlKind::Slider, depth1(Sample), 0, -1, 1, 0.0001f},
    {"mod-l2-t0", ControlKind::Slider, depth2(Pitch), 0, -1, 1, 0.0001f},
    {"mod-l2-t1", ControlKind::Slider, depth2(Cutoff), 0, -1, 1, 0.0001f},
    {"mod-l2-t10", ControlKind::Slider, depth2(Hoover), 0, -1, 1, 0.0001f},
    {"mod-l2-t11", ControlKind::Slider, depth2(Volume), 0, -1, 1, 0.0001f},
    {"mod-l2-t12", ControlKind::Slider, depth2(Pan), 0, -1, 1, 0.0001f},
    {"mod-l2-t2", ControlKind::Slider, depth2(Resonance), 0, -1, 1, 0.0001f},
    {"mod-l2-t3", ControlKind::Slider, depth2(Detune), 0, -1, 1, 0.0001f},
    {"mod-l2-t4", ControlKind::Slider, depth2(Width), 0, -1, 1, 0.0001f},
    {"mod-l2-t5", ControlKind::Slider, depth2(Supersaw), 0, -1, 1, 0.0001f},
    {"mod-l2-t6", ControlKind::Slider, depth2(Pulse), 0, -1, 1, 0.0001f},
    {"mod-l2-t7", ControlKind::Slider, depth2(Sub), 0, -1, 1, 0.0001f},
    {"mod-l2-t8", ControlKind::Slider, depth2(Noise), 0, -1, 1, 0.0001f},
    {"mod-l2-t9", ControlKind::Slider, depth2(Sample), 0, -1, 1, 0.0001f},
    {"mod-lfo1-hz", ControlKind::Slider, Voice::kLfo1Hz, 2, 0.01f, 40, 0.0001f},
    {"mod-lfo1-once", ControlKind::Slider, Voice::kLfo1Once, 0, 0, 1, 1},
    {"mod-lfo1-phase", ControlKind::Slider, Voice::kLfo1Phase, 0, 0, 1, 0.0001f},
    {"mod-lfo1-shape", ControlKind::Slider, Voice::kLfo1Shape, 0, 0, 6, 1},
    {"mod-lfo2-hz", ControlKind::Slider, Voice::kLfo2Hz, 2, 0.01f, 40, 0.0001f},
    {"mod-lfo2-once", ControlKind::Slider, Voice::kLfo2Once, 0, 0, 1, 1},
    {"mod-lfo2-phase", ControlKind::Slider, Voice::kLfo2Phase, 0, 0, 1, 0.0001f},
    {"mod-lfo2-shape", ControlKind::Slider, Voice::kLfo2Shape, 0, 0, 6, 1},
    {"noise", ControlKind::Slider, Voice::kNoise, 0, 0, 1, 0.01f},
    {"pwm", ControlKind::Slider, Voice::kPwm, 0, 0, 1, 0.01f},
    {"release", ControlKind::Slider, Voice::kRelease, 0.3f, 0.001f, 6, 0.001f},
    {"resonance", ControlKind::Slider, Voice::kResonance, 0.2f, 0, 0.98f, 0.01f},
    {"sample_level", ControlKind::Slider, Voice::kSampleLevel, 0, 0, 1, 0.01f},
    {"sub", ControlKind::Slider, Voice::kSub, 0.3f, 0, 1, 0.01f},
    {"supersaw", ControlKind::Slider, Voice::kSupersaw, 0.8f, 0, 1, 0.01f},
    {"sustain", ControlKind::Slider, Voice::kSustain, 0.7f, 0, 1, 0.01f},
    {"width", ControlKind::Slider, Voice::kWidth, 0.5f, 0, 1, 0.01f},
};

// A zone value made safe for the formulas: not-a-number reads as 0 and magnitudes are limited
// to 1e6, far beyond every control's range, so that no product of controls and states can
// overflow. Values inside the controls' ranges are unchanged.
constexpr float kZoneLimit = 1e6f;
float limitZone(float x) { return x == x ? clampTo(x, -kZoneLimit, kZoneLimit) : 0.0f; }

// Pitch modulation is limited to +-8 octaves, far beyond the +-2 that two LFOs at full depth
// reach, so that the pitch stays finite whatever the depths.
constexpr float kPitchModulationLimit = 8.0f;
// Quarter-turn limit of a tangent or sine-recursion angle (0.499 pi): keeps tan finite and the
// sine recursion's coefficient below 2, where it would stop oscillating and grow.
constexpr float kAngleLimit = 1.5676547f;
constexpr float kMiddleCInverse = 0.0038221916f;  // 1 / 261.63 Hz

}  // namespace

// The zones of one process call, read once and turned into per-block constants.
struct Voice::BlockControls {
    float gate;
    float glidePole, glideWeight;
    LfoSettings lfo[kVoiceLfoCount];
    // Depths per LFO, grouped into lanes: {pitch, cutoff, resonance, volume}, the sources
    // {detune, width, supersaw, pulse} and {sub, noise, sample, hoover}, and pan.
    Float4 controlDepth[kVoiceLfoCount];
    Float4 sourceDepth[kVoiceLfoCount];
    Float4 moreSourceDepth[kVoiceLfoCount];
    float panDepth[kVoiceLfoCount];
    Float4 sourceBase, moreSourceBase;  // the controls the source targets move
    bool pitchModulated, cutoffModulated;
    float volumeDepthSum;  // |d1| + |d2| of the volume target
    bool acid;
    float cutoff, keyTrack, envAmount, resonance, gain;
    FilterEnvelopeTimes filterTimes;
    AmpEnvelopeTimes ampTimes;
};

Voice::Voice() : tables_(&lfoTables()) { initializeInstance(48000); }

void Voice::setRateConstants(int sampleRate) {
    sampleRate_ = sampleRate;
    rate_ = voiceRateConstants(sampleRate);
}

void Voice::resetControls() {
    std::fill(std::begin(zones_), std::end(zones_), 0.0f);
    for (const VoiceControlInfo& control : kVoiceControls) zones_[control.zone] = control.init;
}

void Voice::clearState() {
    started_ = false;
    previousGate_ = 0.0f;
    glide_ = 0.0f;
    noise_ = {};
    for (Lfo& lfo : lfos_) lfo = {};
    hoover_ = {};
    supersaw_ = {};
    pulses_.phases = {};
    pulses_.previousSquare = Float4{};
    pulses_.widthSine = {};
    pulses_.writeIndex = 0;
    pulses_.lineA.fill(0.0f);
    pulses_.lineB.fill(0.0f);
    subSine_ = {};
    counters_ = {};
    filterEnvelope_ = {};
    ampEnvelope_ = {};
    velocity_ = 0.0f;
    ladder_ = {};
    acid_ = {};
    // Not-a-number never equals a new input, so every cache is filled on first use.
    const float unset = std::numeric_limits<float>::quiet_NaN();
    gainsWidth_ = subPitch_ = keyGlide_ = keyTrack_ = ladderCutoff_ = ladderResonance_ =
        acidCutoff_ = acidResonance_ = unset;
}

void Voice::initialize(int sampleRate) {
    tables_ = &lfoTables();
    initializeInstance(sampleRate);
}

void Voice::initializeInstance(int sampleRate) {
    setRateConstants(sampleRate);
    resetControls();
    clearState();
}

void Voice::declareControls(UI& ui) {
    ui.openGroup("Korvane");
    for (const VoiceControlInfo& control : kVoiceControls) {
        float* zone = &zones_[control.zone];
        switch (control.kind) {
            case ControlKind::Button: ui.addButton(control.label, zone); break;
            case ControlKind::Toggle: ui.addToggle(control.label, zone); break;
            case ControlKind::Slider:
                ui.addSlider(control.label, zone, control.init, control.min, control.max,
                             control.step);
                break;
        }
    }
    ui.closeGroup();
}

Voice::BlockControls Voice::readControls() const {
    const auto zone = [&](int index) { return limitZone(zones_[index]); };
    const float fs = rate_.rate;
    BlockControls c;
    c.gate = zone(kGate);

    const float glide = zone(kGlide);
    const float glideSeconds = 0.5f * glide * glide + 0.00001f;
    c.glidePole = std::exp(-rate_.inverseRate / glideSeconds);
    c.glideWeight = (1.0f - c.glidePole) * zone(kFreq);

    const int lfoZones[kVoiceLfoCount][4] = {{kLfo1Hz, kLfo1Once, kLfo1Phase, kLfo1Shape},
                                             {kLfo2Hz, kLfo2Once, kLfo2Phase, kLfo2Shape}};
    for (int l = 0; l < kVoiceLfoCount; ++l) {
        c.lfo[l].increment = rate_.inverseRate * zone(lfoZones[l][0]);
        c.lfo[l].once = zone(lfoZones[l][1]) > 0.0f;
        c.lfo[l].startPhase = zone(lfoZones[l][2]);
        c.lfo[l].shape = lfoShapeFromControl(zone(lfoZones[l][3]));
        const auto depth = [&](ModTarget target) { return zone(depthZone(l, target)); };
        c.controlDepth[l] = Float4{depth(ModTarget::Pitch), depth(ModTarget::Cutoff),
                                   depth(ModTarget::Resonance), depth(ModTarget::Volume)};
        c.sourceDepth[l] = Float4{depth(ModTarget::Detune), depth(ModTarget::Width),
                                  depth(ModTarget::Supersaw), depth(ModTarget::Pulse)};
        c.moreSourceDepth[l] = Float4{depth(ModTarget::Sub), depth(ModTarget::Noise),
                                      depth(ModTarget::Sample), depth(ModTarget::Hoover)};
        c.panDepth[l] = depth(ModTarget::Pan);
    }
    c.sourceBase = Float4{zone(kDetune), zone(kWidth), zone(kSupersaw), zone(kPwm)};
    c.moreSourceBase = Float4{zone(kSub), zone(kNoise), zone(kSampleLevel), zone(kHoover)};
    const auto modulated = [&](int lane) {
        return c.controlDepth[0][lane] != 0.0f || c.controlDepth[1][lane] != 0.0f;
    };
    c.pitchModulated = modulated(0);
    c.cutoffModulated = modulated(1);
    c.volumeDepthSum = std::fabs(c.controlDepth[0][3]) + std::fabs(c.controlDepth[1][3]);

    c.acid = !(std::fabs(zone(kAcidFilter)) < 1.0f);  // a whole part other than 0
    c.cutoff = zone(kCutoff);
    c.keyTrack = zone(kKeyTrack);
    c.envAmount = zone(kEnvAmount);
    c.resonance = zone(kResonance);
    c.gain = zone(kGain);

    c.filterTimes.attackLength = rate_.filterAttackLength;
    c.filterTimes.inverseAttackLength = rate_.inverseFilterAttackLength;
    c.filterTimes.decayLength = atLeast(fs * zone(kFilterDecay), 1.0f);
    c.filterTimes.inverseDecayLength = 1.0f / c.filterTimes.decayLength;

    const float sustain = zone(kSustain);
    c.ampTimes.attackLength = atLeast(fs * zone(kAttack), 1.0f);
    c.ampTimes.inverseAttackLength = 1.0f / c.ampTimes.attackLength;
    c.ampTimes.sustain = sustain;
    c.ampTimes.decaySlope = (1.0f - sustain) / atLeast(fs * zone(kDecay), 1.0f);
    c.ampTimes.inverseReleaseLength = 1.0f / atLeast(fs * zone(kRelease), 1.0f);
    return c;
}

void Voice::process(int count, const float* const* inputs, float* const* outputs) {
    if (count < 1) return;
    const BlockControls c = readControls();
    for (int done = 0; done < count; done += kChunk) {
        const int frames = std::min(kChunk, count - done);
        renderChunk(c, frames, inputs[0] + done, outputs[0] + done, outputs[1] + done);
    }
}

// The per-sample steps run as a series of passes over the chunk, each pass one step for every
// sample, so that each unit keeps its state in registers. Every pass uses only what earlier
// passes computed for the same sample, so the arithmetic is that of one sample after another.
void Voice::renderChunk(const BlockControls& c, int frames, const float* sampleLayer,
                        float* left, float* right) {
    // The gate zone is constant through a call, so the gate can only rise, and a trigger
    // happen, on the first sample.
    const float gateBefore = previousGate_;
    const bool trigger = !(gateBefore > 0.0f) && c.gate > 0.0f;
    const bool gateRose = c.gate > gateBefore;
    previousGate_ = c.gate;
    const bool first = !started_;
    started_ = true;

    float glide[kChunk];
    std::int32_t noise[kChunk];
    float lfo1[kChunk];
    float lfo2[kChunk];
    // Modulated values: the raw modulations {pitch, cutoff, resonance, volume}, the source
    // levels {detune, width, supersaw, pulse} and {sub, noise, sample, hoover} limited to
    // [0, 1], and the pan in [-1, 1].
    Float4 controls[kChunk];
    Float4 sources[kChunk];
    Float4 moreSources[kChunk];
    float pan[kChunk];
    float pitch[kChunk];
    Float4 mix[kChunk];  // left in lane 0, right in lane 1
    float filterLevel[kChunk];
    float gainLevel[kChunk];  // 0.35 x amplitude envelope x smoothed velocity

    // Glide, noise, LFOs (both use the same random level of a sample), modulation, hoover and
    // pitch.
    for (int i = 0; i < frames; ++i) {
        glide_ = flushToZero(c.glidePole * glide_ + c.glideWeight);
        glide[i] = glide_;
        noise[i] = noise_.step();
    }
    lfos_[0].render(trigger, c.lfo[0], noise, *tables_, rate_.lfoPole, rate_.lfoPoleComplement,
                    lfo1, frames);
    lfos_[1].render(trigger, c.lfo[1], noise, *tables_, rate_.lfoPole, rate_.lfoPoleComplement,
                    lfo2, frames);
    const Float4 zero{};
    const Float4 one = splat(1.0f);
    for (int i = 0; i < frames; ++i) {
        controls[i] = lfo1[i] * c.controlDepth[0] + lfo2[i] * c.controlDepth[1];
        sources[i] = clampTo(c.sourceBase + (lfo1[i] * c.sourceDepth[0] + lfo2[i] * c.sourceDepth[1]),
                             zero, one);
        moreSources[i] = clampTo(
            c.moreSourceBase + (lfo1[i] * c.moreSourceDepth[0] + lfo2[i] * c.moreSourceDepth[1]),
            zero, one);
        pan[i] = clampTo(lfo1[i] * c.panDepth[0] + lfo2[i] * c.panDepth[1], -1.0f, 1.0f);
    }
    for (int i = 0; i < frames; ++i) {
        const float hooverLevel =
            hoover_.step(gateRose && i == 0, rate_.hooverAttackLength,
                         rate_.inverseHooverAttackLength, rate_.hooverDecayPerSample);
        const float pitchFactor =
            c.pitchModulated ? fastExp2(clampTo(controls[i][0], -kPitchModulationLimit,
                                                kPitchModulationLimit))
                             : 1.0f;
        pitch[i] = pitchFactor * (1.0f - 0.25f * hooverLevel * moreSources[i][3]) * glide[i];
    }

    // Supersaw.
    for (int i = 0; i < frames; ++i) {
        const float width = sources[i][1];
        if (width != gainsWidth_) {
            supersawGains_ = supersawGains(width);
            gainsWidth_ = width;
        }
        mix[i] = 0.25f * sources[i][2] *
                 supersaw_.step(first && i == 0, pitch[i], rate_.inverseRate, sources[i][0],
                                supersawGains_);
    }

    // Pulse pair: width 0 keeps A on the left and B on the right, width 1 sends their average
    // to both.
    for (int i = 0; i < frames; ++i) {
        const Float4 pulses = pulses_.step(first && i == 0, pitch[i], rate_.inverseRate,
                                           rate_.rate, rate_.widthSineCoefficient);
        const float halfWidth = 0.5f * sources[i][1];
        mix[i] += sources[i][3] * (Float4{1.0f - halfWidth, 1.0f - halfWidth, 0.0f, 0.0f} * pulses +
                           halfWidth * __builtin_shuffle(pulses, Int4{1, 0, 3, 2}));
    }

    // Sub (a sine at half the pitch), noise and the sample layer, the same in both channels.
    for (int i = 0; i < frames; ++i) {
        if (pitch[i] != subPitch_) {
            subPitch_ = pitch[i];
            subCoefficient_ =
                2.0f * fastSinHalfTurn(clampTo(pitch[i] * rate_.subScale, -kAngleLimit, kAngleLimit));
        }
        const float sub = subSine_.step(subCoefficient_, first && i == 0 ? 1.0f : 0.0f);
        mix[i] += moreSources[i][0] * sub + moreSources[i][1] * noiseAudio(noise[i]) +
                  moreSources[i][2] * sampleLayer[i];
    }

    // Envelopes and velocity.
    for (int i = 0; i < frames; ++i) {
        const bool triggerHere = trigger && i == 0;
        counters_.step(c.gate, i == 0 ? gateBefore : c.gate);
        filterLevel[i] = filterEnvelope_.step(triggerHere, counters_, c.filterTimes);
        const float previousAmp = ampEnvelope_.level;
        const float amp = ampEnvelope_.step(triggerHere, counters_, c.ampTimes);
        velocity_ = previousAmp > 0.0f
                        ? flushToZero(velocity_ * rate_.velocityPole +
                                      c.gain * rate_.velocityPoleComplement)
                        : flushToZero(c.gain);
        gainLevel[i] = 0.35f * amp * velocity_;
    }

    // Cutoff, resonance, filter, volume, pan and output.
    for (int i = 0; i < frames; ++i) {
        if (glide[i] != keyGlide_ || c.keyTrack != keyTrack_) {
            keyGlide_ = glide[i];
            keyTrack_ = c.keyTrack;
            const float note = glide[i] * kMiddleCInverse;
            keyFactor_ = c.keyTrack == 0.0f ? 1.0f
                         : note >= std::numeric_limits<float>::min()
                             ? fastPow(note, c.keyTrack)
                             : std::pow(note, c.keyTrack);
        }
        const float keyFactor = keyFactor_;
        const float cutoffFactor =
            c.cutoffModulated ? fastExp2(5.0f * controls[i][1])
                              : 1.0f;
        const float cutoff = clampTo(
            c.cutoff * keyFactor * cutoffFactor * (1.0f + 8.0f * c.envAmount * filterLevel[i]),
            30.0f, 16000.0f);
        const float resonance = clampTo(c.resonance + 0.98f * controls[i][2], 0.0f, 0.98f);

        // Both filters use g = tan(pi fc / fs): the acid filter's corner fa is fc/2 and its
        // angle fa 2 pi / fs the same pi fc / fs. The angle is limited below a quarter turn,
        // which only ever acts at working rates below 32 kHz.
        Float4 filtered;
        if (c.acid) {
            if (cutoff != acidCutoff_ || resonance != acidResonance_) {
                acidCutoff_ = cutoff;
                acidResonance_ = resonance;
                const float g =
                    fastTanQuarterTurn(std::min(cutoff * rate_.piOverRate, kAngleLimit));
                const float normalized = clampTo(fastLog10(0.05f * cutoff) / 3.0f, 0.0f, 0.97f);
                computeAcidCoefficients(acidCoefficients_, g, resonance, normalized);
            }
            filtered = acid_.step(mix[i], acidCoefficients_);
        } else {
            if (cutoff != ladderCutoff_ || resonance != ladderResonance_) {
                ladderCutoff_ = cutoff;
                ladderResonance_ = resonance;
                const float g =
                    fastTanQuarterTurn(std::min(cutoff * rate_.piOverRate, kAngleLimit));
                ladderCoefficients_ = ladderCoefficients(g, resonance);
            }
            filtered = ladder_.step(mix[i], ladderCoefficients_);
        }

        // Volume only ever lowers the level; pan attenuates one side.
        const float volume = atLeast(1.0f - (c.volumeDepthSum - controls[i][3]) / 2.0f, 0.0f);
        const float level = gainLevel[i] * volume;
        left[i] = filtered[0] * level * std::min(1.0f - pan[i], 1.0f);
        right[i] = filtered[1] * level * std::min(1.0f + pan[i], 1.0f);
    }
}

}  // namespace korvane
