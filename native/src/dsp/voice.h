#pragma once

// One synthesizer voice: supersaw, pulse pair, sub, noise and the sample layer, with glide, two
// LFOs and the hoover pitch dip, through a ladder or an acid lowpass with its envelope, then
// the amplitude envelope, velocity, volume and pan. Input 0 is the voice's sample-layer signal;
// outputs 0 and 1 are left and right.

#include "dsp/acid_filter.h"
#include "dsp/dsp.h"
#include "dsp/envelopes.h"
#include "dsp/hoover_envelope.h"
#include "dsp/ladder_filter.h"
#include "dsp/lanes.h"
#include "dsp/lfo.h"
#include "dsp/noise_generator.h"
#include "dsp/pulse_pair.h"
#include "dsp/sine_recursion.h"
#include "dsp/supersaw.h"
#include "dsp/voice_rate_constants.h"

namespace korvane {

// What the LFOs can move, in the order of the depth controls' target numbers.
enum class ModTarget {
    Pitch, Cutoff, Resonance, Detune, Width, Supersaw, Pulse, Sub, Noise, Sample, Hoover, Volume,
    Pan
};
inline constexpr int kModTargetCount = 13;
inline constexpr int kVoiceLfoCount = 2;

class Voice final : public dsp {
public:
    Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    int inputCount() const override { return 1; }
    int outputCount() const override { return 2; }
    void setRateConstants(int sampleRate) override;
    void resetControls() override;
    void clearState() override;
    void initialize(int sampleRate) override;
    void initializeInstance(int sampleRate) override;
    int sampleRate() const override { return sampleRate_; }
    void declareControls(UI& ui) override;
    void process(int count, const float* const* inputs, float* const* outputs) override;

    // Where each zone lives in zones_: the depths first, 16 per LFO (13 used) so that they load
    // as vectors, then the named controls.
    enum Zone : int {
        kDepths = 0,
        kAcidFilter = 2 * 16,
        kAttack, kCutoff, kDecay, kDetune, kEnvAmount, kFilterDecay, kFreq, kGain, kGate, kGlide,
        kHoover, kKeyTrack, kLfo1Hz, kLfo1Once, kLfo1Phase, kLfo1Shape, kLfo2Hz, kLfo2Once,
        kLfo2Phase, kLfo2Shape, kNoise, kPwm, kRelease, kResonance, kSampleLevel, kSub,
        kSupersaw, kSustain, kWidth, kZoneCount
    };
    static constexpr int depthZone(int lfo, ModTarget target) {
        return kDepths + 16 * lfo + static_cast<int>(target);
    }

private:
    struct BlockControls;
    static constexpr int kChunk = 128;  // frames rendered per pass

    BlockControls readControls() const;
    void renderChunk(const BlockControls& c, int frames, const float* sampleLayer, float* left,
                     float* right);

    alignas(16) float zones_[kZoneCount] = {};
    int sampleRate_ = 0;
    VoiceRateConstants rate_;
    const LfoTables* tables_ = nullptr;

    // State, all zero after clearState.
    bool started_ = false;  // the first-sample marker
    float previousGate_ = 0.0f;
    float glide_ = 0.0f;  // Hz
    NoiseGenerator noise_;
    Lfo lfos_[kVoiceLfoCount];
    HooverEnvelope hoover_;
    Supersaw supersaw_;
    PulsePair pulses_;
    SineRecursion subSine_;
    GateCounters counters_;
    FilterEnvelope filterEnvelope_;
    AmpEnvelope ampEnvelope_;
    float velocity_ = 0.0f;  // smoothed gain
    LadderFilter ladder_;
    AcidFilter acid_;

    // Values derived from the state above, kept while their inputs repeat exactly.
    float gainsWidth_ = 0.0f;
    SupersawGains supersawGains_{};
    float subPitch_ = 0.0f;
    float subCoefficient_ = 0.0f;
    float keyGlide_ = 0.0f;
    float keyTrack_ = 0.0f;
    float keyFactor_ = 1.0f;  // (glide / middle C)^key_track
    float ladderCutoff_ = 0.0f;
    float ladderResonance_ = 0.0f;
    LadderCoefficients ladderCoefficients_{};
    float acidCutoff_ = 0.0f;
    float acidResonance_ = 0.0f;
    AcidCoefficients acidCoefficients_{};
};

}  // namespace korvane
