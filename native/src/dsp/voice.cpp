#include "dsp/voice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "dsp/fast_math.h"
#include "dsp/flush.h"
#include "dsp/working_rate.h"
#include "dsp/zone_limits.h"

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


// Pitch modulation is limited to +-8 octaves, far beyond the +-2 that two LFOs at full depth
// reach, so that the pitch stays finite whatever the depths.
constexpr float kPitchModulationLimit = 8.0f;
// Quarter-turn limit of the filters' tangent angle (0.499 pi): keeps tan finite.
constexpr float kAngleLimit = 1.5676547f;
// Limit of the sub's sine-recursion angle (pi / 3, a coefficient of sqrt(3)). Its output swings
// up to 1 / cos(angle) times the size its first sample gave it, which grows without bound
// towards a quarter turn (318 times at 0.499 pi) and is 2 at pi / 3. Only pitches above two
// thirds of the rate reach it.
constexpr float kSubAngleLimit = 1.0471976f;
// A change of the sub's coefficient larger than this from one sample to the next is a jump of
// pitch (a new note without glide, a fast hoover dip, an abrupt LFO edge), and the sub keeps
// its swing through it (see keepSwing). A steady pitch, and glides and modulation that move
// it by less, run the plain recursion, whose swing such a step changes by a few parts in ten
// thousand at the keyboard's pitches (a few thousandths near the sub's angle limit).
constexpr float kSubJump = 1.0f / 1024.0f;
constexpr float kMiddleCInverse = 0.0038221916f;  // 1 / 261.63 Hz
constexpr float kSmallestNormal = std::numeric_limits<float>::min();

// The largest |pitch| in Hz for which every oscillator's increment lies in [0, 0.5] cycles per
// sample (the pulses' floor frequency is below fs/2 at every working rate), with a margin for
// rounding.
float smallIncrementPitchLimit(float rate) { return 0.499f * rate / kSupersawMaxFactor; }

// frames copies of x.
void fill(float* out, float x, int frames) {
    forEachFrameGroup(frames, [&]<class V>(int i) { storeLanes(out + i, allLanes<V>(x)); });
}

// (glide / middle C)^keyTrack. The fast power covers positive normal notes; a note at or near
// 0 Hz (a voice gliding up from silence) or below takes the library's, whatever it gives.
template <class V>
V keyTrackFactor(V glide, float keyTrack) {
    const V note = glide * kMiddleCInverse;
    V factor = fastPow(atLeast(note, kSmallestNormal), allLanes<V>(keyTrack));
    if constexpr (std::is_same_v<V, float>) {
        if (!(note >= kSmallestNormal)) factor = std::pow(note, keyTrack);
    } else if (anyLane(!(note >= kSmallestNormal))) {
        for (int lane = 0; lane < 4; ++lane)
            if (!(note[lane] >= kSmallestNormal)) factor[lane] = std::pow(note[lane], keyTrack);
    }
    return factor;
}

}  // namespace

// The zones of one process call, read once and turned into per-block constants.
struct Voice::BlockControls {
    float gate;
    float freq;  // Hz
    float glidePole, glideWeight;
    LfoSettings lfo[kVoiceLfoCount];
    float depth[kVoiceLfoCount][kModTargetCount];
    // Base values of the targets the LFOs move, indexed by target (pitch, cutoff, resonance,
    // volume and pan have none).
    float base[kModTargetCount];
    bool pitchModulated, cutoffModulated, pulsesAudible;
    float volumeDepthSum;  // |d1| + |d2| of the volume target
    bool acid;
    float cutoff, keyTrack, envAmount, resonance, gain, gainStep;
    FilterEnvelopeTimes filterTimes;
    AmpEnvelopeTimes ampTimes;

    float depthOf(int lfo, ModTarget target) const { return depth[lfo][static_cast<int>(target)]; }
    float baseOf(ModTarget target) const { return base[static_cast<int>(target)]; }
    bool modulated(ModTarget target) const {
        return depthOf(0, target) != 0.0f || depthOf(1, target) != 0.0f;
    }
};

// What each filter takes from the chunk's signals: its coefficients for four frames from i,
// its maps, and its input from a channel's mix. Both filters use g = tan(pi fc / fs): the acid
// filter's corner fa is fc/2 and its angle fa 2 pi / fs the same pi fc / fs.
struct Voice::AcidPolicy {
    using Coefficients = AcidCoefficients<Float4>;
    static constexpr float kStateLimit = kAcidStateLimit;
    static Coefficients coefficients(const ChunkSignals& s, int i);
    static void maps(const Coefficients& c, FourStateMap* maps) { acidMaps(c, maps); }
    template <class V>
    static V input(V mix) {
        return acidDrive(mix);
    }
};

struct Voice::LadderPolicy {
    using Coefficients = LadderCoefficients<Float4>;
    static constexpr float kStateLimit = kLadderStateLimit;
    static Coefficients coefficients(const ChunkSignals& s, int i);
    static void maps(const Coefficients& c, FourStateMap* maps) { ladderMaps(c, maps); }
    template <class V>
    static V input(V mix) {
        return mix;
    }
};

// The signals of one chunk, one value per frame, from pass to pass.
struct Voice::ChunkSignals {
    float glide[kChunk];  // Hz
    std::int32_t noise[kChunk];
    float randomLevel[kChunk];  // the noise as the LFOs' random level
    float lfo1[kChunk];
    float lfo2[kChunk];
    float held[kChunk];  // gate counters, samples
    float released[kChunk];
    float filterLevel[kChunk];
    float ampLevel[kChunk];
    float ampBefore;  // the amplitude envelope's level before the chunk
    float hooverLevel[kChunk];
    // Modulated controls.
    float detune[kChunk];
    float width[kChunk];
    float supersawLevel[kChunk];
    float pulseLevel[kChunk];
    float subLevel[kChunk];
    float noiseLevel[kChunk];
    float sampleLevel[kChunk];
    float hooverDepth[kChunk];
    float keyFactor[kChunk];  // (glide / middle C)^key_track
    float pitch[kChunk];      // Hz
    float subCoefficient[kChunk];
    float noiseAndSample[kChunk];  // the noise and sample-layer contributions
    // Filter controls, padded to whole groups of four frames for the map builders.
    float cutoff[kChunk + 3];  // Hz
    float resonance[kChunk + 3];
    float prewarp[kChunk + 3];     // tan(pi fc / fs)
    float normalized[kChunk + 3];  // the acid filter's normalized cutoff
    float volume[kChunk];
    float panLeft[kChunk];
    float panRight[kChunk];
    float level[kChunk];  // 0.35 x amplitude envelope x smoothed velocity, set with the sources
    float sweep[kChunk];  // the pulses' width sweep
    float sub[kChunk];
    float mixLeft[kChunk];  // the filter inputs
    float mixRight[kChunk];
};

Voice::AcidPolicy::Coefficients Voice::AcidPolicy::coefficients(const ChunkSignals& s, int i) {
    return acidCoefficients(loadLanes<Float4>(s.prewarp + i), loadLanes<Float4>(s.resonance + i),
                            loadLanes<Float4>(s.normalized + i));
}

Voice::LadderPolicy::Coefficients Voice::LadderPolicy::coefficients(const ChunkSignals& s, int i) {
    return ladderCoefficients(loadLanes<Float4>(s.prewarp + i), loadLanes<Float4>(s.resonance + i));
}

Voice::Voice() : tables_(&lfoTables()) { initializeInstance(kDefaultSampleRate); }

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
    played_ = false;
    glide_ = 0.0f;
    noise_ = {};
    lfos_ = {};
    hoover_ = {};
    supersaw_ = {};
    pulses_ = {};
    pulseLines_.a.fill(0.0f);
    pulseLines_.b.fill(0.0f);
    sines_ = {};
    subCoefficient_ = 0.0f;
    counters_ = {};
    filterEnvelope_ = {};
    ampEnvelope_ = {};
    velocity_ = 0.0f;
    ladder_ = {};
    acid_ = {};
    // Not-a-number never equals a new input, so every cache is filled on first use.
    const float unset = std::numeric_limits<float>::quiet_NaN();
    keyGlide_ = keyTrack_ = unset;
    ladderMap_.cutoff = ladderMap_.resonance = acidMap_.cutoff = acidMap_.resonance = unset;
}

void Voice::initialize(int sampleRate) {
    tables_ = &lfoTables();
    initializeInstance(sampleRate);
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
    const auto zone = [&](int index) { return limitZoneMagnitude(zones_[index]); };
    const float fs = rate_.rate;
    BlockControls c{};
    c.gate = zone(kGate);

    const float glide = zone(kGlide);
    const float glideSeconds = 0.5f * glide * glide + 0.00001f;
    c.glidePole = std::exp(-rate_.inverseRate / glideSeconds);
    c.freq = zone(kFreq);
    c.glideWeight = (1.0f - c.glidePole) * c.freq;

    const int lfoZones[kVoiceLfoCount][4] = {{kLfo1Hz, kLfo1Once, kLfo1Phase, kLfo1Shape},
                                             {kLfo2Hz, kLfo2Once, kLfo2Phase, kLfo2Shape}};
    for (int l = 0; l < kVoiceLfoCount; ++l) {
        c.lfo[l].increment = rate_.inverseRate * zone(lfoZones[l][0]);
        c.lfo[l].once = zone(lfoZones[l][1]) > 0.0f;
        c.lfo[l].startPhase = zone(lfoZones[l][2]);
        c.lfo[l].shape = lfoShapeFromControl(zone(lfoZones[l][3]));
        for (int t = 0; t < kModTargetCount; ++t)
            c.depth[l][t] = zone(depthZone(l, static_cast<ModTarget>(t)));
    }
    const auto setBase = [&](ModTarget target, int control) {
        c.base[static_cast<int>(target)] = zone(control);
    };
    setBase(ModTarget::Detune, kDetune);
    setBase(ModTarget::Width, kWidth);
    setBase(ModTarget::Supersaw, kSupersaw);
    setBase(ModTarget::Pulse, kPwm);
    setBase(ModTarget::Sub, kSub);
    setBase(ModTarget::Noise, kNoise);
    setBase(ModTarget::Sample, kSampleLevel);
    setBase(ModTarget::Hoover, kHoover);
    c.pitchModulated = c.modulated(ModTarget::Pitch);
    c.cutoffModulated = c.modulated(ModTarget::Cutoff);
    // A pulse level that is 0 throughout (a base of 0 or below, no depth) leaves the pulses
    // out of the mix; they run on for when it rises.
    c.pulsesAudible = c.baseOf(ModTarget::Pulse) > 0.0f || c.modulated(ModTarget::Pulse);
    c.volumeDepthSum =
        std::fabs(c.depthOf(0, ModTarget::Volume)) + std::fabs(c.depthOf(1, ModTarget::Volume));

    c.acid = !(std::fabs(zone(kAcidFilter)) < 1.0f);  // a whole part other than 0
    c.cutoff = zone(kCutoff);
    c.keyTrack = zone(kKeyTrack);
    c.envAmount = zone(kEnvAmount);
    c.resonance = zone(kResonance);
    c.gain = zone(kGain);
    c.gainStep = c.gain * rate_.velocityPoleComplement;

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

// The per-sample steps run as a series of passes over the chunk, each pass one part of the
// steps for every sample. Every pass uses only what earlier passes computed for the same or
// earlier samples, so the arithmetic is that of one sample after another. The passes are split
// by what waits for the previous sample: the recursions (glide, noise, LFOs, the two sines,
// velocity, filter states) run sample by sample; everything else, the oscillators' integer
// phases among it, four samples at a time.
void Voice::renderChunk(const BlockControls& c, int frames, const float* sampleLayer, float* left,
                        float* right) {
    ChunkSignals s;
    renderControlSignals(c, frames, sampleLayer, s);

    const float limit = smallIncrementPitchLimit(rate_.rate);
    bool small = true;
    for (int i = 0; i < frames; ++i) small &= absolute(s.pitch[i]) <= limit;
    if (small && c.pulsesAudible)
        renderSources<IncrementRange::Small, true>(c, frames, s);
    else if (small)
        renderSources<IncrementRange::Small, false>(c, frames, s);
    else if (c.pulsesAudible)
        renderSources<IncrementRange::Any, true>(c, frames, s);
    else
        renderSources<IncrementRange::Any, false>(c, frames, s);

    if (c.acid)
        renderFilter<AcidPolicy>(acid_, acidMap_, frames, s, left, right);
    else
        renderFilter<LadderPolicy>(ladder_, ladderMap_, frames, s, left, right);
}

// Glide, noise, LFOs, gate counters and envelopes, then every modulated control, the pitch and
// the filter's cutoff and resonance.
void Voice::renderControlSignals(const BlockControls& c, int frames, const float* sampleLayer,
                                 ChunkSignals& s) {
    // The gate zone is constant through a call, so the gate can only rise, and a trigger
    // happen, on the first sample.
    const float gateBefore = previousGate_;
    const bool trigger = !(gateBefore > 0.0f) && c.gate > 0.0f;
    const bool gateRose = c.gate > gateBefore;
    previousGate_ = c.gate;

    // A voice's first note starts its glide at its own pitch; later notes glide from the
    // pitch before.
    float glide = glide_;
    if (trigger && !played_) glide = c.freq;
    played_ = played_ || trigger;
    NoiseGenerator noise = noise_;
    for (int i = 0; i < frames; ++i) {
        glide = flushToZero(c.glidePole * glide + c.glideWeight);
        s.glide[i] = glide;
        s.noise[i] = noise.step();
        s.randomLevel[i] = noiseRandomLevel(s.noise[i]);
    }
    glide_ = glide;
    noise_ = noise;
    lfos_.render(trigger, c.lfo, s.randomLevel, *tables_, rate_.lfoPole, rate_.lfoPoleComplement,
                 s.lfo1, s.lfo2, frames);
    counters_.render(c.gate, gateBefore, s.held, s.released, frames);
    renderEnvelope(filterEnvelope_, trigger, s.held, s.released, c.filterTimes, s.filterLevel,
                   frames);
    s.ampBefore = ampEnvelope_.level;
    renderEnvelope(ampEnvelope_, trigger, s.held, s.released, c.ampTimes, s.ampLevel, frames);
    hoover_.render(gateRose, rate_.hooverAttackLength, rate_.inverseHooverAttackLength,
                   rate_.hooverDecayPerSample, s.hooverLevel, frames);

    // The rest takes four frames at a time, in several passes: each pass's chain of dependent
    // operations stays short enough for the processor to overlap neighbouring groups.
    const auto modulation = [&]<class V>(int i, ModTarget target) {
        return loadLanes<V>(s.lfo1 + i) * c.depthOf(0, target) +
               loadLanes<V>(s.lfo2 + i) * c.depthOf(1, target);
    };
    const auto modulatedLevel = [&]<class V>(int i, ModTarget target) {
        if (!c.modulated(target)) return allLanes<V>(clampTo(c.baseOf(target), 0.0f, 1.0f));
        return clampTo(c.baseOf(target) + modulation.template operator()<V>(i, target), 0.0f, 1.0f);
    };

    // Source levels: a level no LFO moves is the same for the whole chunk.
    const auto renderLevel = [&](ModTarget target, float* out) {
        if (!c.modulated(target)) {
            fill(out, clampTo(c.baseOf(target), 0.0f, 1.0f), frames);
            return;
        }
        forEachFrameGroup(frames, [&]<class V>(int i) {
            storeLanes(out + i, modulatedLevel.template operator()<V>(i, target));
        });
    };
    renderLevel(ModTarget::Detune, s.detune);
    renderLevel(ModTarget::Width, s.width);
    renderLevel(ModTarget::Supersaw, s.supersawLevel);
    renderLevel(ModTarget::Pulse, s.pulseLevel);
    renderLevel(ModTarget::Sub, s.subLevel);
    renderLevel(ModTarget::Noise, s.noiseLevel);
    renderLevel(ModTarget::Sample, s.sampleLevel);
    renderLevel(ModTarget::Hoover, s.hooverDepth);

    // Noise and the sample layer, volume and pan.
    forEachFrameGroup(frames, [&]<class V>(int i) {
        storeLanes(
            s.noiseAndSample + i,
            loadLanes<V>(s.noiseLevel + i) * noiseAudio(loadLanes<IntLanes<V>>(s.noise + i)) +
                loadLanes<V>(s.sampleLevel + i) * loadLanes<V>(sampleLayer + i));
        // Volume only ever lowers the level; pan attenuates one side.
        storeLanes(s.volume + i,
                   atLeast(1.0f - (c.volumeDepthSum -
                                   modulation.template operator()<V>(i, ModTarget::Volume)) *
                                      0.5f,
                           0.0f));
        const V pan = clampTo(modulation.template operator()<V>(i, ModTarget::Pan), -1.0f, 1.0f);
        storeLanes(s.panLeft + i, atMost(1.0f - pan, 1.0f));
        storeLanes(s.panRight + i, atMost(1.0f + pan, 1.0f));
    });

    // Pitch: the LFOs' exponent, the hoover dip and the glided note; the sub runs at half the
    // pitch.
    forEachFrameGroup(frames, [&]<class V>(int i) {
        V pitchFactor = allLanes<V>(1.0f);
        if (c.pitchModulated)
            pitchFactor = fastExp2(clampTo(modulation.template operator()<V>(i, ModTarget::Pitch),
                                           -kPitchModulationLimit, kPitchModulationLimit));
        const V pitch =
            pitchFactor *
            (1.0f - loadLanes<V>(s.hooverLevel + i) * 0.25f * loadLanes<V>(s.hooverDepth + i)) *
            loadLanes<V>(s.glide + i);
        storeLanes(s.pitch + i, pitch);
        storeLanes(
            s.subCoefficient + i,
            fastSinHalfTurn(clampTo(pitch * rate_.subScale, -kSubAngleLimit, kSubAngleLimit)) *
                2.0f);
    });

    // Key tracking: the glide settles on its note, so the factor is kept while the glide
    // repeats exactly.
    if (c.keyTrack == 0.0f) {
        fill(s.keyFactor, 1.0f, frames);
    } else {
        if (c.keyTrack != keyTrack_) keyGlide_ = std::numeric_limits<float>::quiet_NaN();
        keyTrack_ = c.keyTrack;
        forEachFrameGroup(frames, [&]<class V>(int i) {
            const V glide = loadLanes<V>(s.glide + i);
            V factor = allLanes<V>(keyFactor_);
            if (anyLane(glide != keyGlide_)) {
                factor = keyTrackFactor(glide, c.keyTrack);
                keyGlide_ = lastLane(glide);
                keyFactor_ = lastLane(factor);
            }
            storeLanes(s.keyFactor + i, factor);
        });
    }

    // Cutoff and resonance.
    forEachFrameGroup(frames, [&]<class V>(int i) {
        V cutoffFactor = allLanes<V>(1.0f);
        if (c.cutoffModulated)
            cutoffFactor = fastExp2(modulation.template operator()<V>(i, ModTarget::Cutoff) * 5.0f);
        storeLanes(s.cutoff + i,
                   clampTo(c.cutoff * loadLanes<V>(s.keyFactor + i) * cutoffFactor *
                               (loadLanes<V>(s.filterLevel + i) * (8.0f * c.envAmount) + 1.0f),
                           30.0f, 16000.0f));
        storeLanes(s.resonance + i,
                   clampTo(modulation.template operator()<V>(i, ModTarget::Resonance) * 0.98f +
                               c.resonance,
                           0.0f, 0.98f));
    });

    // The prewarp, with its angle limited below a quarter turn (which only ever acts at
    // working rates of 32 kHz and below; the acid filter limits its tangent further, see
    // acidTangentLimit), and the acid filter's normalized cutoff.
    forEachFrameGroup(frames, [&]<class V>(int i) {
        const V cutoff = loadLanes<V>(s.cutoff + i);
        storeLanes(s.prewarp + i,
                   fastTanQuarterTurn(atMost(cutoff * rate_.piOverRate, kAngleLimit)));
        if (c.acid)
            storeLanes(s.normalized + i, clampTo(fastLog10(cutoff * 0.05f) / 3.0f, 0.0f, 0.97f));
    });
    // The map builders read whole groups of four frames: repeat the last frame's controls.
    for (int i = frames; i % 4 != 0; ++i) {
        s.cutoff[i] = s.cutoff[frames - 1];
        s.resonance[i] = s.resonance[frames - 1];
        s.prewarp[i] = s.prewarp[frames - 1];
        if (c.acid) s.normalized[i] = s.normalized[frames - 1];
    }
}

// The oscillators, sub, noise and sample layer into the two mixes, and the smoothed velocity.
template <IncrementRange range, bool pulsesAudible>
void Voice::renderSources(const BlockControls& c, int frames, ChunkSignals& s) {
    const bool first = !started_;
    started_ = true;

    // The recursions of this part that are not phases, in one loop: the two sines (the
    // pulses' width sweep, a 0.7 Hz sine, and the sub at half the pitch) and the velocity,
    // which glides while the voice sounds and jumps on a silent one. A chunk in which the
    // sub's pitch jumps takes the loop that keeps its swing through the jumps.
    bool subJumps = absolute(s.subCoefficient[0] - subCoefficient_) > kSubJump;
    forEachFrameGroup(frames - 1, [&]<class V>(int i) {
        const V step = loadLanes<V>(s.subCoefficient + i + 1) - loadLanes<V>(s.subCoefficient + i);
        subJumps |= anyLane(absolute(step) > kSubJump);
    });
    SineRecursion4 sines = sines_;
    float velocity = velocity_;
    float previousAmp = s.ampBefore;
    const auto run = [&]<bool keepSubSwing>() {
        float previousSub = subCoefficient_;
        for (int i = 0; i < frames; ++i) {
            const float sub = s.subCoefficient[i];
            if constexpr (keepSubSwing) {
                if (absolute(sub - previousSub) > kSubJump) {
                    float s1 = sines.s1[1], s2 = sines.s2[1];
                    keepSwing(s1, s2, previousSub, sub);
                    sines.s1[1] = s1;
                    sines.s2[1] = s2;
                }
                previousSub = sub;
            }
            const Float4 kick = first && i == 0 ? Float4{1.0f, 1.0f, 0.0f, 0.0f} : Float4{};
            const Float4 out =
                sines.step(Float4{rate_.widthSineCoefficient, sub, 0.0f, 0.0f}, kick);
            s.sweep[i] = 0.4f * out[0];
            s.sub[i] = out[1];
            velocity = previousAmp > 0.0f ? flushToZero(velocity * rate_.velocityPole + c.gainStep)
                                          : flushToZero(c.gain);
            previousAmp = s.ampLevel[i];
            s.level[i] = 0.35f * s.ampLevel[i] * velocity;
        }
    };
    if (subJumps)
        run.template operator()<true>();
    else
        run.template operator()<false>();
    sines_ = sines;
    subCoefficient_ = s.subCoefficient[frames - 1];
    velocity_ = velocity;

    supersaw_.render<range>(first, s.pitch, s.detune, s.width, s.supersawLevel, rate_.inverseRate,
                            s.mixLeft, s.mixRight, frames);
    pulses_.render<range, pulsesAudible>(first, s.pitch, s.sweep, s.pulseLevel, s.width,
                                         rate_.inverseRate, rate_.rate, pulseLines_, s.mixLeft,
                                         s.mixRight, frames);
    // The sub, noise and the sample layer, the same in both channels.
    forEachFrameGroup(frames, [&]<class V>(int i) {
        const V mono = loadLanes<V>(s.subLevel + i) * loadLanes<V>(s.sub + i) +
                       loadLanes<V>(s.noiseAndSample + i);
        storeLanes(s.mixLeft + i, loadLanes<V>(s.mixLeft + i) + mono);
        storeLanes(s.mixRight + i, loadLanes<V>(s.mixRight + i) + mono);
    });
}

// The filter in runs of kFilterRun frames: the maps of a run (or the cached one when its
// cutoff and resonance repeat), the recursion, then volume, pan and the output. The
// coefficients of every group of four frames are computed before any of their maps, as each
// is a long chain of divisions: that way the chains of neighbouring groups overlap.
template <class Filter>
void Voice::renderFilter(FourStateFilter& filterState, FilterMapCache& cache, int frames,
                         const ChunkSignals& s, float* left, float* right) {
    FourStateFilter filter = filterState;  // in registers through the run
    typename Filter::Coefficients coefficients[kFilterRun / 4];
    FourStateMap maps[kFilterRun];
    Float4 input[kFilterRun];  // left in lanes 0 and 2, right in lanes 1 and 3
    Float4 filtered[kFilterRun];
    for (int start = 0; start < frames; start += kFilterRun) {
        const int count = std::min(kFilterRun, frames - start);
        forEachFrameGroup(count, [&]<class V>(int k) {
            const V l = Filter::input(loadLanes<V>(s.mixLeft + start + k));
            const V r = Filter::input(loadLanes<V>(s.mixRight + start + k));
            if constexpr (std::is_same_v<V, float>) {
                input[k] = Float4{l, r, l, r};
            } else {
                const Float4 low = interleaveLow(l, r);
                const Float4 high = interleaveHigh(l, r);
                input[k] = __builtin_shuffle(low, Int4{0, 1, 0, 1});
                input[k + 1] = __builtin_shuffle(low, Int4{2, 3, 2, 3});
                input[k + 2] = __builtin_shuffle(high, Int4{0, 1, 0, 1});
                input[k + 3] = __builtin_shuffle(high, Int4{2, 3, 2, 3});
            }
        });
        bool repeats = true;
        for (int i = start; i < start + count; ++i)
            repeats = repeats && s.cutoff[i] == cache.cutoff && s.resonance[i] == cache.resonance;
        if (repeats) {
            for (int i = 0; i < count; ++i)
                filtered[i] = filter.step(cache.map, input[i], Filter::kStateLimit);
        } else {
            for (int i = 0; i < count; i += 4)
                coefficients[i / 4] = Filter::coefficients(s, start + i);
            for (int i = 0; i < count; i += 4) Filter::maps(coefficients[i / 4], maps + i);
            for (int i = 0; i < count; ++i)
                filtered[i] = filter.step(maps[i], input[i], Filter::kStateLimit);
            cache.cutoff = s.cutoff[start + count - 1];
            cache.resonance = s.resonance[start + count - 1];
            cache.map = maps[count - 1];
        }

        forEachFrameGroup(count, [&]<class V>(int k) {
            const int i = start + k;
            V filteredLeft, filteredRight;
            if constexpr (std::is_same_v<V, float>) {
                filteredLeft = filtered[k][0];
                filteredRight = filtered[k][1];
            } else {
                const Float4 low = interleaveLow(filtered[k], filtered[k + 1]);
                const Float4 high = interleaveLow(filtered[k + 2], filtered[k + 3]);
                filteredLeft = __builtin_shuffle(low, high, Int4{0, 1, 4, 5});
                filteredRight = __builtin_shuffle(low, high, Int4{2, 3, 6, 7});
            }
            const V level = loadLanes<V>(s.level + i) * loadLanes<V>(s.volume + i);
            storeLanes(left + i, filteredLeft * level * loadLanes<V>(s.panLeft + i));
            storeLanes(right + i, filteredRight * level * loadLanes<V>(s.panRight + i));
        });
    }
    filterState = filter;
}

}  // namespace korvane
