#include "dsp/voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
Float4 limitZone(Float4 x) {
    return select(x == x, clampTo(x, splat(-kZoneLimit), splat(kZoneLimit)), Float4{});
}

// Pitch modulation is limited to +-8 octaves, far beyond the +-2 that two LFOs at full depth
// reach, so that the pitch stays finite whatever the depths.
constexpr float kPitchModulationLimit = 8.0f;
// Quarter-turn limit of a tangent or sine-recursion angle (0.499 pi): keeps tan finite and the
// sine recursion's coefficient below 2, where it would stop oscillating and grow.
constexpr float kAngleLimit = 1.5676547f;
constexpr float kMiddleCInverse = 0.0038221916f;  // 1 / 261.63 Hz

Float4 clamp01(Float4 x) { return clampTo(x, Float4{}, splat(1.0f)); }

}  // namespace

// The zones of one process call, read once and turned into per-block constants.
struct Voice::BlockControls {
    float gate;
    bool gateClosed;  // gate exactly 0: the release counter runs
    float glidePole, glideWeight;
    LfoSettings lfo[kVoiceLfoCount];
    Float4 depth[kVoiceLfoCount][4];  // lane t % 4 of vector t / 4 is target t
    Float4 base[3];                   // the controls the targets 3 to 10 modulate, same lanes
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
    gainsWidth_ = subPitch_ = ladderCutoff_ = ladderResonance_ = acidCutoff_ = acidResonance_ =
        unset;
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
    c.gateClosed = c.gate == 0.0f;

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
        for (int v = 0; v < 4; ++v) {
            Float4 depth;
            std::memcpy(&depth, &zones_[depthZone(l, ModTarget::Pitch) + 4 * v], sizeof depth);
            c.depth[l][v] = limitZone(depth);
        }
    }
    c.base[0] = Float4{0.0f, 0.0f, 0.0f, zone(kDetune)};
    c.base[1] = Float4{zone(kWidth), zone(kSupersaw), zone(kPwm), zone(kSub)};
    c.base[2] = Float4{zone(kNoise), zone(kSampleLevel), zone(kHoover), 0.0f};
    const auto depthOf = [&](int l, ModTarget target) {
        const int t = static_cast<int>(target);
        return c.depth[l][t / 4][t % 4];
    };
    c.pitchModulated = depthOf(0, ModTarget::Pitch) != 0.0f || depthOf(1, ModTarget::Pitch) != 0.0f;
    c.cutoffModulated =
        depthOf(0, ModTarget::Cutoff) != 0.0f || depthOf(1, ModTarget::Cutoff) != 0.0f;
    c.volumeDepthSum =
        std::fabs(depthOf(0, ModTarget::Volume)) + std::fabs(depthOf(1, ModTarget::Volume));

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
    const LfoTables& tables = *tables_;
    const float* sampleLayer = inputs[0];
    float* left = outputs[0];
    float* right = outputs[1];

    for (int i = 0; i < count; ++i) {
        const bool first = !started_;

        // Trigger: the gate rises through 0.
        const float previousGate = previousGate_;
        const bool trigger = !(previousGate > 0.0f) && c.gate > 0.0f;
        previousGate_ = c.gate;

        // Glide, in Hz.
        glide_ = flushToZero(c.glidePole * glide_ + c.glideWeight);

        const std::int32_t noiseValue = noise_.step();

        const float randomLevel = noiseRandomLevel(noiseValue);
        const float lfo1 = lfos_[0].step(trigger, c.lfo[0], randomLevel, tables, rate_.lfoPole,
                                         rate_.lfoPoleComplement);
        const float lfo2 = lfos_[1].step(trigger, c.lfo[1], randomLevel, tables, rate_.lfoPole,
                                         rate_.lfoPoleComplement);

        // Modulated controls: lane t % 4 of vector t / 4 is target t.
        Float4 modulation[4];
        for (int v = 0; v < 4; ++v) modulation[v] = lfo1 * c.depth[0][v] + lfo2 * c.depth[1][v];
        const Float4 levels0 = clamp01(c.base[0] + modulation[0]);
        const Float4 levels1 = clamp01(c.base[1] + modulation[1]);
        const Float4 levels2 = clamp01(c.base[2] + modulation[2]);
        const float detune = levels0[3];
        const float width = levels1[0];
        const float supersawLevel = levels1[1];
        const float pulseLevel = levels1[2];
        const float subLevel = levels1[3];
        const float noiseLevel = levels2[0];
        const float sampleLevel = levels2[1];
        const float hooverDepth = levels2[2];

        const float hooverLevel =
            hoover_.step(c.gate > previousGate, rate_.hooverAttackLength,
                         rate_.inverseHooverAttackLength, rate_.hooverDecayPerSample);

        // Pitch, in Hz.
        const float pitchFactor =
            c.pitchModulated
                ? fastExp2(clampTo(modulation[0][0], -kPitchModulationLimit, kPitchModulationLimit))
                : 1.0f;
        const float pitch = pitchFactor * (1.0f - 0.25f * hooverLevel * hooverDepth) * glide_;

        // Sources.
        if (width != gainsWidth_) {
            supersawGains_ = supersawGains(width);
            gainsWidth_ = width;
        }
        const Float4 saws = supersaw_.step(first, pitch, rate_.inverseRate, detune, supersawGains_);

        const Float4 pulses = pulses_.step(first, pitch, rate_.inverseRate, rate_.rate,
                                           rate_.widthSineCoefficient);
        const float halfWidth = 0.5f * width;
        const Float4 pulseMix =
            pulseLevel * (Float4{1.0f - halfWidth, 1.0f - halfWidth, 0.0f, 0.0f} * pulses +
                          halfWidth * __builtin_shuffle(pulses, Int4{1, 0, 3, 2}));

        if (pitch != subPitch_) {
            subPitch_ = pitch;
            subCoefficient_ =
                2.0f * fastSinHalfTurn(clampTo(pitch * rate_.subScale, -kAngleLimit, kAngleLimit));
        }
        const float sub = subSine_.step(subCoefficient_, first ? 1.0f : 0.0f);

        const float shared = subLevel * sub + noiseLevel * noiseAudio(noiseValue) +
                             sampleLevel * sampleLayer[i];
        const Float4 mix = 0.25f * supersawLevel * saws + pulseMix + shared;

        // Filter envelope and cutoff, in Hz.
        counters_.step(c.gate, previousGate);
        const float filterLevel = filterEnvelope_.step(trigger, counters_, c.filterTimes);
        float keyFactor = 1.0f;
        if (c.keyTrack != 0.0f) {
            const float note = glide_ * kMiddleCInverse;
            keyFactor = note >= std::numeric_limits<float>::min() ? fastPow(note, c.keyTrack)
                                                                   : std::pow(note, c.keyTrack);
        }
        const float cutoffFactor = c.cutoffModulated ? fastExp2(5.0f * modulation[0][1]) : 1.0f;
        const float cutoff = clampTo(
            c.cutoff * keyFactor * cutoffFactor * (1.0f + 8.0f * c.envAmount * filterLevel),
            30.0f, 16000.0f);
        const float resonance =
            clampTo(c.resonance + 0.98f * modulation[0][2], 0.0f, 0.98f);

        // Filter. Both filters use g = tan(pi fc / fs), the acid filter's corner fa being fc/2
        // and its angle fa 2 pi / fs the same pi fc / fs. The angle is limited below a quarter
        // turn, which only ever acts at working rates below 32 kHz.
        Float4 filtered;
        if (c.acid) {
            if (cutoff != acidCutoff_ || resonance != acidResonance_) {
                acidCutoff_ = cutoff;
                acidResonance_ = resonance;
                const float g = fastTanQuarterTurn(std::min(cutoff * rate_.piOverRate, kAngleLimit));
                const float normalized =
                    clampTo(fastLog10(0.05f * cutoff) / 3.0f, 0.0f, 0.97f);
                acidCoefficients_ = acidCoefficients(g, resonance, normalized);
            }
            filtered = acid_.step(mix, acidCoefficients_);
        } else {
            if (cutoff != ladderCutoff_ || resonance != ladderResonance_) {
                ladderCutoff_ = cutoff;
                ladderResonance_ = resonance;
                const float g = fastTanQuarterTurn(std::min(cutoff * rate_.piOverRate, kAngleLimit));
                ladderCoefficients_ = ladderCoefficients(g, resonance);
            }
            filtered = ladder_.step(mix, ladderCoefficients_);
        }

        const float previousAmp = ampEnvelope_.level;
        const float amp = ampEnvelope_.step(trigger, counters_, c.ampTimes);
        velocity_ = previousAmp > 0.0f
                        ? flushToZero(velocity_ * rate_.velocityPole +
                                      c.gain * rate_.velocityPoleComplement)
                        : flushToZero(c.gain);

        // Volume only ever lowers the level; pan attenuates one side.
        const float volume = atLeast(1.0f - (c.volumeDepthSum - modulation[2][3]) / 2.0f, 0.0f);
        const float pan = clampTo(modulation[3][0], -1.0f, 1.0f);
        const float level = 0.35f * amp * velocity_ * volume;
        left[i] = filtered[0] * level * std::min(1.0f - pan, 1.0f);
        right[i] = filtered[1] * level * std::min(1.0f + pan, 1.0f);

        started_ = true;
    }
}

}  // namespace korvane
