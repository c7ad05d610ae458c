#pragma once

// The voice engine: turns a block's timed events into stereo audio. It owns the voice pool and
// the effects block, decides which voice plays which key, feeds each voice its sample layer,
// writes parameter values into the blocks' controls (only when they change), runs the
// arpeggiator and the modulation, sums the voices and passes the sum through the effects.
//
// Construction and destruction run on the main thread; render runs on the audio thread and
// allocates nothing, locks nothing and makes no system call.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/dsp.h"
#include "engine/arpeggiator.h"
#include "engine/engine_event.h"
#include "engine/held_keys.h"
#include "engine/modulation.h"
#include "engine/param_table.h"
#include "engine/sample_buffer.h"
#include "engine/voice_slot.h"

namespace korvane {

class SynthEngine final : private ArpNoteTarget {
public:
    // The longest stretch the blocks are run for at once; bounds the scratch buffers.
    static constexpr int kSliceFrames = 128;
    // Quiet frames after which a released voice is free again.
    static constexpr int kVoiceFreeFrames = 1024;

    // sampleRate in Hz (rounded host rate); at least one voice is built.
    SynthEngine(int sampleRate, int voiceCount);
    ~SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // Clears both outputs for frameCount frames, then applies each event at its frame (an event
    // earlier than the position already reached takes effect there) and renders the stretches
    // in between. A null output is skipped; a block of 0 frames only applies its events.
    void render(float* outL, float* outR, int frameCount, const EngineEvent* events,
                int eventCount);

    // Inspection.
    int voiceCount() const { return static_cast<int>(voices_.size()); }
    const VoiceSlot& voiceSlot(int index) const { return voices_[index]; }
    const dsp& effectsBlock() const { return *effects_; }
    // The stored (clamped, rounded) value of a parameter.
    float param(int index) const { return params_[index]; }
    // The working copy of the last segment: parameter values after the macros, LFO phases and
    // rates (see ModulatedValues).
    double modulatedValue(int entry) const { return modulated_[entry]; }
    const Arpeggiator& arpeggiator() const { return arp_; }
    double tempo() const { return tempo_; }
    bool asleep() const { return asleep_; }
    std::int64_t framesRendered() const { return framesRendered_; }

private:
    void applyEvent(const EngineEvent& event, int pos);
    void renderSegment(int start, int end, float* outL, float* outR);
    void renderSlices(int start, int end, float* outL, float* outR);
    void renderVoices(int from, int to);

    void noteOn(int key, double velocity) override;
    void noteOff(int key) override;
    VoiceSlot& chooseVoice();
    void beginNote(VoiceSlot& slot, int key, double velocity);
    void startVoice(VoiceSlot& slot, int key, double velocity);
    void retune(VoiceSlot& slot, int key);
    void releaseVoice(VoiceSlot& slot);
    void allNotesOff();
    void syncSwitches();

    void applyParameters();
    void writeLfoControls();
    void writeDelaySeconds();
    void writeEffectsControl(float* control, float value);
    const SampleBuffer* selectedSample() const;

    int sampleRate_;
    std::vector<VoiceSlot> voices_;
    std::array<SampleBuffer, kSampleBankSize> samples_;
    std::unique_ptr<dsp> effects_;
    std::array<float*, kParamCount> effectsBindings_{};
    float* delaySecondsControl_ = nullptr;
    float lastDelaySeconds_;
    std::array<float, kParamCount> appliedValues_;
    std::array<float, kModControlCount> appliedModulation_;
    HeldKeys monoStack_;
    bool voiceHasInput_ = false;
    int sampleIndex_ = 0;
    bool sampleKeys_ = false;
    bool mono_ = false;
    std::int64_t noteCounter_ = 0;

    std::array<float, kSliceFrames> sampleInput_{};
    std::array<float, kSliceFrames> voiceLeft_{};
    std::array<float, kSliceFrames> voiceRight_{};
    std::array<float, kSliceFrames> mixLeft_{};
    std::array<float, kSliceFrames> mixRight_{};
    std::array<std::array<float, kSliceFrames>, 3> effectsOutput_{};

    bool asleep_ = false;
    std::int64_t silentFrames_ = 0;
    std::int64_t sleepAfterFrames_;
    Arpeggiator arp_;
    std::array<float, kParamCount> params_{};
    // Values or the tempo changed since the last applyParameters (and before the first).
    bool parametersPending_ = true;
    ModulatedValues modulated_{};
    // The LFOs as last resolved: the values for the voices' controls, which LFOs run free, and
    // the phase a voice started now receives.
    ResolvedLfos lfos_;
    double tempo_ = 120.0;
    bool arpOn_ = false;
    std::int64_t framesRendered_ = 0;
    std::int64_t blockStart_ = 0;
};

}  // namespace korvane
