#pragma once

// One synthesizer voice: supersaw, pulse pair, sub, noise and the sample layer, with glide, two
// LFOs and the hoover pitch dip, through a ladder or an acid lowpass with its envelope, then
// the amplitude envelope, velocity, volume and pan. Input 0 is the voice's sample-layer signal;
// outputs 0 and 1 are left and right.

#include "dsp/acid_filter.h"
#include "dsp/dsp.h"
#include "dsp/envelopes.h"
#include "dsp/four_state_filter.h"
#include "dsp/hoover_envelope.h"
#include "dsp/ladder_filter.h"
#include "dsp/lanes.h"
#include "dsp/lfo.h"
#include "dsp/noise_generator.h"
#include "dsp/phase_accumulator.h"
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
    struct ChunkSignals;
    struct AcidPolicy;
    struct LadderPolicy;
    static constexpr int kChunk = 128;     // frames rendered per pass
    static constexpr int kFilterRun = 32;  // frames whose filter maps are built at once

    // A filter's map for the last cutoff and resonance it was built for, reused while they
    // repeat exactly (a held note once its filter envelope has settled).
    struct FilterMapCache {
        float cutoff = 0.0f;
        float resonance = 0.0f;
        FourStateMap map{};
    };

    BlockControls readControls() const;
    void renderChunk(const BlockControls& c, int frames, const float* sampleLayer, float* left,
                     float* right);
    // The passes of a chunk. Everything they call is inlined into them (flatten), so that the
    // per-sample units keep their state in registers.
    [[gnu::flatten]] void renderControlSignals(const BlockControls& c, int frames,
                                               const float* sampleLayer, ChunkSignals& s);
    template <IncrementRange range, bool pulsesAudible>
    [[gnu::flatten]] void renderSources(const BlockControls& c, int frames, ChunkSignals& s);
    template <class Filter>
    [[gnu::flatten]] void renderFilter(FourStateFilter& filter, FilterMapCache& cache, int frames,
                                       const ChunkSignals& s, float* left, float* right);

    alignas(16) float zones_[kZoneCount] = {};
    int sampleRate_ = 0;
    VoiceRateConstants rate_;
    const LfoTables* tables_ = nullptr;

    // State, all zero after clearState.
    bool started_ = false;  // the first-sample marker
    float previousGate_ = 0.0f;
    bool played_ = false;  // a note has started
    float glide_ = 0.0f;   // Hz
    NoiseGenerator noise_;
    LfoPair lfos_;
    HooverEnvelope hoover_;
    Supersaw supersaw_;
    PulsePair pulses_;
    PulseLines pulseLines_;
    SineRecursion4 sines_;  // the pulses' width sweep in lane 0, the sub in lane 1
    float subCoefficient_ = 0.0f;  // the sub's coefficient on the last sample
    GateCounters counters_;
    FilterEnvelope filterEnvelope_;
    AmpEnvelope ampEnvelope_;
    float velocity_ = 0.0f;  // smoothed gain
    FourStateFilter ladder_;
    FourStateFilter acid_;

    // Values derived from the state above, kept while their inputs repeat exactly.
    float keyGlide_ = 0.0f;  // Hz
    float keyTrack_ = 0.0f;
    float keyFactor_ = 1.0f;
    FilterMapCache ladderMap_;
    FilterMapCache acidMap_;
};

}  // namespace korvane
