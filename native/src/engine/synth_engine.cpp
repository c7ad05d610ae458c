/*
 * Turns a time-stamped list of note, parameter and tempo events into stereo audio from a fixed
 * pool of voices mixed through one effects chain. Each block is cut at event times, then at
 * arpeggiator boundaries, then into slices that fit the work buffers. Events change the raw
 * parameter values, and applyParameters derives the macro-adjusted copy from them and writes the
 * changed controls before each segment. Notes reach a voice through its frequency, gain and gate
 * controls, and the gate bookkeeping in the slot decides whether a start can be immediate. When no
 * voice sounds and the effects have died away, rendering stops until something wakes it.
 */
#include "engine/synth_engine.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "dsp/effects.h"
#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/voice.h"
#include "dsp/zones.h"

namespace korvane {
namespace {

// Compares unequal to everything, itself included, so a cache filled with it makes the first
// comparison fail and forces the first write.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

constexpr int kMonoParam = paramIndex("mono");
constexpr int kArpOnParam = paramIndex("arp_on");
constexpr int kSampleParam = paramIndex("sample");
constexpr int kSampleTrackParam = paramIndex("sample_track");
constexpr int kDelayNoteParam = paramIndex("delay_note");
constexpr int kArpModeParam = paramIndex("arp_mode");
constexpr int kArpRateParam = paramIndex("arp_rate");
constexpr int kArpOctavesParam = paramIndex("arp_octaves");
constexpr int kArpGateParam = paramIndex("arp_gate");
constexpr int kArpFeelParam = paramIndex("arp_feel");

// A voice, or the effects output, at or below this level counts as silent.
constexpr float kSilence = 1e-5f;
// The engine sleeps after two seconds' worth of quiet frames plus this many.
constexpr std::int64_t kSleepMarginFrames = 34816;
// Upper limit for writeDelaySeconds. Two beats at tempo 60 just reach it; slower tempos are
// clamped.
constexpr double kLongestDelaySeconds = 2.0;

// Delay time choices in quarter-note beats; any other choice counts as "3/16".
constexpr double kDelayNoteBeats[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0};
// The table is indexed by the choice number, so a choice added to or removed from the list needs
// the same change here.
static_assert(std::size(kDelayNoteBeats) == std::size(kDelayNoteChoices));
constexpr double kDefaultDelayBeats = 0.75;

void write(float* control, float value) {
    if (control != nullptr) *control = value;
}

// Equal-tempered pitch of a MIDI key, A4 = key 69 = 440 Hz. In double so that no key
// overflows.
float noteFrequency(int key) {
    // Twelve keys double the result: key 81 gives 880 Hz, key 57 gives 220 Hz.
    return static_cast<float>(440.0 * std::exp2((static_cast<double>(key) - 69.0) / 12.0));
}

constexpr bool isPhaseControl(int n) {
    return n == lfoControlIndex(0, LfoControl::Phase) || n == lfoControlIndex(1, LfoControl::Phase);
}

}  // namespace

// At least one voice is made even when fewer are requested, because mono mode uses voices_[0]
// directly and chooseVoice must have something to return. The sleep limit and the arpeggiator read
// sampleRate_, so that member has to be declared before them. At 48000 Hz the sleep limit is 96000
// + 34816 = 130816 frames, about 2.7 seconds.
SynthEngine::SynthEngine(int sampleRate, int voiceCount)
    : sampleRate_(std::max(sampleRate, 1)),
      voices_(static_cast<std::size_t>(std::max(voiceCount, 1))),
      samples_(makeSampleBuffers()),
      effects_(std::make_unique<Effects>()),
      lastDelaySeconds_(kNaN),
      sleepAfterFrames_(2 * static_cast<std::int64_t>(sampleRate_) + kSleepMarginFrames),
      arp_(*this, sampleRate_) {
    // No value equals NaN, so the first applyParameters sends each parameter and modulation
    // control whatever its default is.
    appliedValues_.fill(kNaN);
    appliedModulation_.fill(kNaN);

    const std::array<std::string, kModControlCount> modLabels = modControlLabels();
    for (VoiceSlot& slot : voices_) {
        slot.voice = std::make_unique<Voice>();
        slot.voice->initialize(sampleRate_);
        Zones zones;
        slot.voice->declareControls(zones);
        slot.freqControl = zones.findZone("freq");
        slot.gainControl = zones.findZone("gain");
        slot.gateControl = zones.findZone("gate");
        // Bindings are indexed by parameter number, which lets applyParameters go from a changed
        // value to the control without a name lookup while rendering.
        for (int i = 0; i < kParamCount; ++i)
            if (kParams[i].target == ParamTarget::VoiceZone)
                slot.bindings[i] = zones.findZone(kParams[i].id);
        for (int n = 0; n < kModControlCount; ++n) slot.modControls[n] = zones.findZone(modLabels[n]);
    }
    // The pool holds one voice type, so the first voice answers for the rest.
    voiceHasInput_ = voices_[0].voice->inputCount() > 0;

    effects_->initialize(sampleRate_);
    Zones effectsZones;
    effects_->declareControls(effectsZones);
    for (int i = 0; i < kParamCount; ++i)
        if (kParams[i].target == ParamTarget::EffectsZone)
            effectsBindings_[i] = effectsZones.findZone(kParams[i].id);
    // Written by writeDelaySeconds, which works the time out from the tempo and the note choice.
    delaySecondsControl_ = effectsZones.findZone("delay_seconds");

    for (int i = 0; i < kParamCount; ++i) params_[i] = kParams[i].defaultValue;
    arp_.setTempo(tempo_);
}

SynthEngine::~SynthEngine() = default;

// Events must be sorted by time, counted in frames from the start of this block; one that is
// already late is applied at the current position. With 512 frames and events at 0, 100 and 100,
// the first is applied, frames 0 to 99 are rendered, the other two are applied together, and
// frames 100 to 511 follow. Either output may be null.
void SynthEngine::render(float* outL, float* outR, int frameCount, const EngineEvent* events,
                         int eventCount) {
    const int n = std::max(frameCount, 0);
    const int count = events != nullptr ? std::max(eventCount, 0) : 0;
    if (outL != nullptr) std::fill_n(outL, n, 0.0f);
    if (outR != nullptr) std::fill_n(outR, n, 0.0f);
    // Frame count since the engine was made. The arpeggiator works on this running clock, while
    // event times and segment positions are relative to the block.
    blockStart_ = framesRendered_;

    int pos = 0;
    int i = 0;
    while (pos < n) {
        while (i < count && events[i].time <= pos) applyEvent(events[i++], pos);
        if (i == count) {
            renderSegment(pos, n, outL, outR);
            break;
        }
        const int end = std::min(std::max(pos + 1, events[i].time), n);
        renderSegment(pos, end, outL, outR);
        pos = end;
    }
    // Events at or beyond the end of the block are not dropped: they change state now and are
    // heard from the next block. A call with zero frames applies its whole list this way.
    for (; i < count; ++i) applyEvent(events[i], n);
    framesRendered_ += n;
}

void SynthEngine::applyEvent(const EngineEvent& event, int pos) {
    switch (event.type) {
        case EngineEventType::NoteOn:
        case EngineEventType::NoteOff: {
            // A note starts with the values in effect at its frame, those of events before it
            // at the same frame included (the segment's own application comes after the
            // frame's events).
            if (event.type == EngineEventType::NoteOn && parametersPending_) applyParameters();
            // A mono or arpeggiator change earlier at this same frame must take hold before the
            // note is routed, or the note would go to the mode being left. Note-offs need this
            // too, since they skip applyParameters.
            syncSwitches();
            // A note-on without a positive velocity (0, negative or not a number) is a note-off.
            const bool press = event.type == EngineEventType::NoteOn && event.value > 0.0;
            if (arpOn_) {
                if (press)
                    arp_.pressKey(event.index, event.value, static_cast<double>(blockStart_ + pos));
                else
                    arp_.releaseKey(event.index);
            } else if (press) {
                noteOn(event.index, event.value);
            } else {
                noteOff(event.index);
            }
            break;
        }
        case EngineEventType::AllNotesOff:
            // The arpeggiator is cleared as well as the voices, so that it does not go on playing
            // keys it still holds.
            arp_.reset();
            allNotesOff();
            break;
        case EngineEventType::ParamChange:
            // An index outside the parameter table is ignored. A valid change is only stored here;
            // it reaches the controls at the next note-on or the next segment, so several changes
            // at one frame cost one pass.
            if (event.index >= 0 && event.index < kParamCount) {
                params_[event.index] =
                    quantizeParamValue(event.index, static_cast<float>(event.value));
                parametersPending_ = true;
            }
            break;
        case EngineEventType::Tempo:
            // An infinite tempo is refused like a non-positive one: it gives no step length and
            // no LFO rate.
            if (event.value > 0.0 && std::isfinite(event.value)) tempo_ = event.value;
            arp_.setTempo(tempo_);
            // LFO rates and the delay time depend on the tempo and must be worked out again.
            parametersPending_ = true;
            break;
    }
}

// Renders one stretch without events, split where the arpeggiator starts or ends a note. The
// arpeggiator is advanced first, so that notes due at this frame are in place before the audio is
// made and nextBoundary refers to what comes after.
void SynthEngine::renderSegment(int start, int end, float* outL, float* outR) {
    applyParameters();
    while (start < end) {
        int stop = end;
        if (arpOn_) {
            arp_.advance(static_cast<double>(blockStart_ + start));
            // Notes begin and end on the first whole frame at or after their exact time.
            const double boundary = arp_.nextBoundary() - static_cast<double>(blockStart_);
            // A boundary at 100.25 stops the stretch at frame 101. One at or before the start
            // still yields one frame, which keeps the loop moving.
            if (boundary < end)
                stop = std::max(static_cast<int>(std::ceil(std::max(boundary, double(start)))),
                                start + 1);
        }
        renderSlices(start, stop, outL, outR);
        // Counts the whole stretch, including slices skipped in sleep, so the LFOs keep time
        // through silence.
        advanceFreeLfos(modulated_, lfos_, stop - start, sampleRate_);
        start = stop;
    }
}

void SynthEngine::renderSlices(int start, int end, float* outL, float* outR) {
    for (; start < end; start += kSliceFrames) {
        const int c = std::min(kSliceFrames, end - start);
        // Taken before rendering, so the slice in which the last voice is freed still counts as
        // sounding and the quiet count starts with the next one.
        const bool anySounding = std::any_of(voices_.begin(), voices_.end(),
                                             [](const VoiceSlot& s) { return s.sounding; });
        if (asleep_) {
            // Skipping is enough, as render has already filled the outputs with zeros.
            if (!anySounding) continue;
            asleep_ = false;
            silentFrames_ = 0;
        }

        std::fill_n(mixLeft_.begin(), c, 0.0f);
        std::fill_n(mixRight_.begin(), c, 0.0f);
        const bool anyPending = std::any_of(voices_.begin(), voices_.end(),
                                            [](const VoiceSlot& s) { return s.pendingStart; });
        if (anyPending) {
            // A re-used voice sees its gate at 0 for the slice's first frame, then starts: the
            // rising edge retriggers its envelopes from their current levels.
            renderVoices(0, 1);
            // The gate was lowered in beginNote, so the frame just rendered showed it at 0. All
            // voices are split at the same point to keep the mix aligned. In a one-frame slice the
            // second renderVoices call has nothing to do, and the raised gate is first seen in the
            // next slice.
            for (VoiceSlot& slot : voices_) {
                if (!slot.pendingStart) continue;
                slot.pendingStart = false;
                startVoice(slot, slot.pendingKey, slot.pendingVelocity);
            }
            renderVoices(1, c);
        } else {
            renderVoices(0, c);
        }

        const float* effectsInputs[2] = {mixLeft_.data(), mixRight_.data()};
        float* effectsOutputs[3] = {effectsOutput_[0].data(), effectsOutput_[1].data(),
                                    effectsOutput_[2].data()};
        effects_->process(c, effectsInputs, effectsOutputs);
        // Copied, not added: a host may pass one buffer for both channels, which must then hold
        // the right channel, written last. No subnormal sample leaves the engine.
        const auto copyOut = [c](const std::array<float, kSliceFrames>& from, float* to) {
            forEachFrameGroup(c, [&]<class V>(int f) {
                storeLanes(to + f, flushSubnormal(loadLanes<V>(from.data() + f)));
            });
        };
        if (outL != nullptr) copyOut(effectsOutput_[0], outL + start);
        if (outR != nullptr) copyOut(effectsOutput_[1], outR + start);

        if (anySounding) {
            silentFrames_ = 0;
            continue;
        }
        float peak = 0.0f;
        // The third effects output is not copied to the host, yet it also keeps the engine awake.
        for (const auto& output : effectsOutput_)
            for (int f = 0; f < c; ++f) peak = std::max(peak, std::fabs(output[f]));
        if (peak > kSilence) {
            silentFrames_ = 0;
        } else {
            silentFrames_ += c;
            if (silentFrames_ >= sleepAfterFrames_) asleep_ = true;
        }
    }
}

// Adds the sounding voices to frames from..to of the slice mix. Each voice writes from the start
// of the scratch buffers, hence the offset on the mix side alone.
void SynthEngine::renderVoices(int from, int to) {
    const int m = to - from;
    if (m <= 0) return;
    const SampleBuffer* sample = selectedSample();
    const float* inputs[1] = {sampleInput_.data()};
    float* outputs[2] = {voiceLeft_.data(), voiceRight_.data()};
    for (VoiceSlot& slot : voices_) {
        if (!slot.sounding) continue;
        if (voiceHasInput_)
            readSample(sample, slot.samplePosition, slot.sampleIncrement, sampleInput_.data(), m);
        slot.voice->process(m, inputs, outputs);
        // Remembers the gate the voice last processed, which may differ from the one written
        // since. beginNote needs it to know whether a new start will be seen as a rising edge.
        slot.blockGateHigh = slot.gateHigh;

        float peak = 0.0f;
        for (int f = 0; f < m; ++f) {
            mixLeft_[from + f] += voiceLeft_[f];
            mixRight_[from + f] += voiceRight_[f];
            peak = std::max(peak, std::max(std::fabs(voiceLeft_[f]), std::fabs(voiceRight_[f])));
        }
        // A voice returns to the pool after kVoiceFreeFrames quiet frames in a row with its key
        // up. A louder pass restarts the count, and a held key keeps its voice however quiet it
        // is.
        if (!slot.keyDown && !slot.pendingStart && peak <= kSilence) {
            slot.silentFrames += m;
            if (slot.silentFrames >= kVoiceFreeFrames) {
                slot.sounding = false;
                slot.key = -1;
            }
        } else {
            slot.silentFrames = 0;
        }
    }
}

void SynthEngine::noteOn(int key, double velocity) {
    if (!(velocity > 0.0)) {
        noteOff(key);
        return;
    }
    if (!mono_) {
        beginNote(chooseVoice(), key, velocity);
        return;
    }
    monoStack_.append(key, velocity);
    VoiceSlot& slot = voices_[0];
    // While a start is pending the gate is low, so a further key takes the other branch and
    // replaces that start.
    if (slot.keyDown && slot.gateHigh)
        retune(slot, key);  // legato: no new attack, velocity and sample left alone
    else
        beginNote(slot, key, velocity);
}

void SynthEngine::noteOff(int key) {
    if (!mono_) {
        VoiceSlot* oldest = nullptr;
        // The same key may be held by several voices; each note-off releases one, the earliest
        // started. A key with no held voice is ignored.
        for (VoiceSlot& slot : voices_)
            if (slot.keyDown && slot.key == key && (oldest == nullptr || slot.age < oldest->age))
                oldest = &slot;
        if (oldest != nullptr) releaseVoice(*oldest);
        return;
    }
    // Releasing a key other than the latest changes no sound. Holding 60 then 64 and releasing 60
    // leaves 64 playing; releasing 64 instead retunes to 60.
    if (monoStack_.empty() || monoStack_.back().key != key) {
        monoStack_.remove(key);
        return;
    }
    monoStack_.remove(key);
    VoiceSlot& slot = voices_[0];
    if (!monoStack_.empty())
        retune(slot, monoStack_.back().key);  // glides back to the key still held
    else if (slot.keyDown)
        releaseVoice(slot);
}

// The first free voice, else the oldest released one, else the oldest held one; ties go to the
// earlier voice in the pool.
VoiceSlot& SynthEngine::chooseVoice() {
    for (VoiceSlot& slot : voices_)
        if (!slot.sounding) return slot;
    VoiceSlot* oldest = nullptr;
    // Ages come from a rising counter, so the smallest is the oldest.
    for (VoiceSlot& slot : voices_)
        if (!slot.keyDown && (oldest == nullptr || slot.age < oldest->age)) oldest = &slot;
    if (oldest != nullptr) return *oldest;
    for (VoiceSlot& slot : voices_)
        if (oldest == nullptr || slot.age < oldest->age) oldest = &slot;
    return *oldest;
}

// Claims the slot at once but may delay the start. Envelopes need a rising gate, so it is started
// directly only if the gate is low now and was low when the voice last ran. A voice released and
// re-used at the same frame fails the second test and waits. Until the start, the old pitch and
// gain stay in force.
void SynthEngine::beginNote(VoiceSlot& slot, int key, double velocity) {
    slot.age = ++noteCounter_;
    slot.key = key;
    slot.keyDown = true;
    slot.sounding = true;
    slot.silentFrames = 0;
    if (slot.gateHigh || slot.blockGateHigh) {
        // The block has not seen the gate fall yet: start after one frame at gate 0. A start
        // already waiting is replaced by this one.
        write(slot.gateControl, 0.0f);
        slot.gateHigh = false;
        slot.pendingStart = true;
        slot.pendingKey = key;
        slot.pendingVelocity = velocity;
    } else {
        startVoice(slot, key, velocity);
    }
}

void SynthEngine::startVoice(VoiceSlot& slot, int key, double velocity) {
    // Start phases are sent here alone, so a running voice keeps its own LFO phase.
    write(slot.modControls[lfoControlIndex(0, LfoControl::Phase)],
          static_cast<float>(lfos_.startPhase[0]));
    write(slot.modControls[lfoControlIndex(1, LfoControl::Phase)],
          static_cast<float>(lfos_.startPhase[1]));
    write(slot.freqControl, noteFrequency(key));
    write(slot.gainControl, static_cast<float>(std::min(velocity, 1.0)));
    write(slot.gateControl, 1.0f);
    slot.gateHigh = true;

    if (const SampleBuffer* sample = selectedSample()) {
        // With key tracking, key 72 on a sample rooted at 60 doubles the speed; a 44100 Hz
        // recording in a 48000 Hz engine then advances 0.91875 * 2 = 1.8375 sample frames per
        // output frame.
        const double keyRatio =
            sampleKeys_ ? std::exp2((static_cast<double>(key) - sample->rootKey) / 12.0) : 1.0;
        slot.samplePosition = 0.0;
        slot.sampleIncrement = sample->sampleRate / sampleRate_ * keyRatio;
    } else {
        slot.samplePosition = -1.0;
        slot.sampleIncrement = 1.0;
    }
}

// A new pitch without a new attack. The engine never glides itself: the voice's glide control
// smooths the change.
void SynthEngine::retune(VoiceSlot& slot, int key) {
    slot.key = key;
    // Without this the delayed start would return to the earlier key.
    if (slot.pendingStart) slot.pendingKey = key;
    write(slot.freqControl, noteFrequency(key));
}

void SynthEngine::releaseVoice(VoiceSlot& slot) {
    slot.keyDown = false;
    // beginNote has already lowered the gate, so cancelling the start is all that is left to do.
    if (slot.pendingStart) {
        slot.pendingStart = false;  // never starts; frees itself once quiet
        return;
    }
    write(slot.gateControl, 0.0f);
    slot.gateHigh = false;
}

void SynthEngine::allNotesOff() {
    monoStack_.clear();
    for (VoiceSlot& slot : voices_) {
        // Voices stay marked as sounding so their releases can fade; renderVoices frees them
        // later.
        slot.keyDown = false;
        slot.pendingStart = false;
        if (slot.sounding) {
            write(slot.gateControl, 0.0f);
            slot.gateHigh = false;
        }
    }
}

// Switching either mode releases all notes, because each mode tracks held keys in its own place
// and a later note-off would look in the wrong one. Repeated calls without a change do nothing.
void SynthEngine::syncSwitches() {
    const bool mono = params_[kMonoParam] >= 0.5f;
    if (mono != mono_) {
        mono_ = mono;
        allNotesOff();
    }
    const bool arpOn = params_[kArpOnParam] >= 0.5f;
    if (arpOn != arpOn_) {
        arpOn_ = arpOn;
        arp_.reset();
        allNotesOff();
    }
}

void SynthEngine::applyParameters() {
    parametersPending_ = false;
    // Macros work on a copy, so their effect is computed afresh each time and does not build up in
    // params_.
    std::copy(params_.begin(), params_.end(), modulated_.begin());
    applyMacros(modulated_);

    for (int i = 0; i < kParamCount; ++i) {
        const ParamTarget target = kParams[i].target;
        if (target == ParamTarget::Engine) continue;
        const float value = static_cast<float>(modulated_[i]);
        // This runs for every segment, and an unchanged effects value written again would keep
        // resetting the sleep count.
        if (value == appliedValues_[i]) continue;
        appliedValues_[i] = value;
        if (target == ParamTarget::VoiceZone)
            for (VoiceSlot& slot : voices_) write(slot.bindings[i], value);
        else
            writeEffectsControl(effectsBindings_[i], value);
    }
    writeLfoControls();
    syncSwitches();

    sampleKeys_ = params_[kSampleTrackParam] >= 0.5f;
    sampleIndex_ = roundToInt(params_[kSampleParam]);
    writeDelaySeconds();
    arp_.configure(params_[kArpModeParam], params_[kArpRateParam], params_[kArpOctavesParam],
                   modulated_[kArpGateParam], params_[kArpFeelParam]);
}

void SynthEngine::writeLfoControls() {
    lfos_ = resolveLfos(modulated_, tempo_);
    for (int n = 0; n < kModControlCount; ++n) {
        // A voice receives the start phases only when it starts.
        if (isPhaseControl(n)) continue;
        const float value = lfos_.controls[n];
        if (value == appliedModulation_[n]) continue;
        appliedModulation_[n] = value;
        for (VoiceSlot& slot : voices_) write(slot.modControls[n], value);
    }
}

// At tempo 120 the 0.75-beat choice gives 60 / 120 * 0.75 = 0.375 seconds. At tempo 30 two beats
// would be 4 seconds and are cut to 2.
void SynthEngine::writeDelaySeconds() {
    const int choice = roundToInt(params_[kDelayNoteParam]);
    const double beats = choice >= 0 && choice < static_cast<int>(std::size(kDelayNoteBeats))
                             ? kDelayNoteBeats[choice]
                             : kDefaultDelayBeats;
    double seconds = 60.0 / tempo_ * beats;
    // std::min would pass a NaN first argument through, so it is replaced beforehand.
    if (std::isnan(seconds)) seconds = kLongestDelaySeconds;
    const auto value = static_cast<float>(std::min(seconds, kLongestDelaySeconds));
    if (value == lastDelaySeconds_) return;
    lastDelaySeconds_ = value;
    writeEffectsControl(delaySecondsControl_, value);
}

// The effects react to a new control value only while awake.
void SynthEngine::writeEffectsControl(float* control, float value) {
    write(control, value);
    asleep_ = false;
    silentFrames_ = 0;
}

// An index outside the bank means no sample, which startVoice and readSample both turn into
// silence. The pointer refers to the engine's own buffers and must not outlive it.
const SampleBuffer* SynthEngine::selectedSample() const {
    if (sampleIndex_ < 0 || sampleIndex_ >= kSampleBankSize) return nullptr;
    return &samples_[sampleIndex_];
}

}  // namespace korvane
