// The audio thread's side of StandaloneHost: one plug-in process call per device block, with
// the device's channels mapped onto the plug-in's main ports, MIDI from the input ring as the
// block's input events, and the plug-in's notes and MIDI pushed onto the output ring. Nothing
// here allocates, locks (beyond the processing spin lock) or calls the system. Also the MIDI
// backend's input handler, which feeds the input ring.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "standalone/midi_message.h"
#include "standalone/standalone_host.h"

namespace korvane::standalone {
namespace {

void silence(float* const* outputs, std::uint32_t outputCount, std::uint32_t frames) {
    if (outputs == nullptr) return;
    for (std::uint32_t channel = 0; channel < outputCount; ++channel)
        if (outputs[channel] != nullptr) std::fill_n(outputs[channel], frames, 0.0f);
}

// A port's place among the channel buffers; absent when it has no channels.
struct PortChannels {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

template <typename Event>
const Event* asEvent(const clap_event_header_t* header) {
    return header->size >= sizeof(Event) ? reinterpret_cast<const Event*>(header) : nullptr;
}

std::uint8_t midiVelocity(double velocity) {
    const double scaled = std::round(velocity * 127.0);
    return std::uint8_t(scaled >= 0.0 ? std::min(scaled, 127.0) : 0.0);  // not a number: 0
}

}  // namespace

void StandaloneHost::processAudio(const float* const* inputs, std::uint32_t inputCount,
                                  float* const* outputs, std::uint32_t outputCount,
                                  std::uint32_t frames) {
    const SpinLock lock(processingLock_);
    if (!running_.load(std::memory_order_relaxed)) {
        silence(outputs, outputCount, frames);
        idleAcknowledged_.store(true);
        return;
    }
    if (frames > kMaxBlockFrames) {
        // Longer than the channel buffers: no backend does this, and it must not overrun.
        silence(outputs, outputCount, frames);
        return;
    }

    // The ports' buffers, inputs first, on the stack.
    std::array<clap_audio_buffer_t, kMaxPortChannels> inputBuffers;
    std::array<clap_audio_buffer_t, kMaxPortChannels> outputBuffers;
    std::array<float*, kMaxPortChannels> channelPointers;
    std::uint32_t nextChannel = 0;
    PortChannels mainInput;
    PortChannels mainOutput;
    auto describePorts = [&](const std::vector<std::uint32_t>& ports, std::uint32_t mainPort,
                             clap_audio_buffer_t* buffers, PortChannels& main, bool clear) {
        for (std::uint32_t port = 0; port < ports.size(); ++port) {
            const std::uint32_t count = ports[port];
            buffers[port] = {&channelPointers[nextChannel], nullptr, count, 0, 0};
            for (std::uint32_t c = 0; c < count; ++c) {
                channelPointers[nextChannel + c] = channelBuffer(nextChannel + c);
                if (clear) std::fill_n(channelPointers[nextChannel + c], frames, 0.0f);
            }
            if (port == mainPort && count > 0) main = {nextChannel, count};
            nextChannel += count;
        }
    };
    describePorts(audioPorts_.inputChannels, audioPorts_.mainInputPort, inputBuffers.data(),
                  mainInput, true);
    describePorts(audioPorts_.outputChannels, audioPorts_.mainOutputPort, outputBuffers.data(),
                  mainOutput, false);

    // A device with fewer channels than the port repeats its last one.
    if (mainInput.count > 0 && inputs != nullptr && inputCount > 0 && !inputMuted_.load()) {
        for (std::uint32_t j = 0; j < mainInput.count; ++j) {
            const float* source = inputs[std::min(j, inputCount - 1)];
            if (source != nullptr) std::copy_n(source, frames, channelBuffer(mainInput.first + j));
        }
    }

    buildInputEvents();

    const clap_plugin_t& clap = plugin_->clapPlugin();
    const clap_process_t process{steadyTime_,
                                 frames,
                                 nullptr,
                                 inputBuffers.data(),
                                 outputBuffers.data(),
                                 std::uint32_t(audioPorts_.inputChannels.size()),
                                 std::uint32_t(audioPorts_.outputChannels.size()),
                                 &inputEvents_,
                                 &outputEvents_};
    clap.process(&clap, &process);
    steadyTime_ += frames;

    if (outputs == nullptr || outputCount == 0) return;
    if (mainOutput.count == 0) {
        silence(outputs, outputCount, frames);
        return;
    }
    // A mono port feeds both of the first two device channels.
    const bool mono = mainOutput.count == 1;
    const std::uint32_t copied = std::min(mono ? 2u : mainOutput.count, outputCount);
    for (std::uint32_t j = 0; j < outputCount; ++j) {
        if (outputs[j] == nullptr) continue;
        if (j < copied)
            std::copy_n(channelBuffer(mainOutput.first + (mono ? 0 : j)), frames, outputs[j]);
        else
            std::fill_n(outputs[j], frames, 0.0f);
    }
}

// Every message waiting in the input ring, up to the slots and the SysEx buffer, becomes an
// event at time 0; what does not fit stays for the next block.
void StandaloneHost::buildInputEvents() {
    eventCount_ = 0;
    std::uint32_t sysExUsed = 0;
    while (eventCount_ < std::int32_t(kInputEventSlots)) {
        const std::uint32_t length = midiInput_->pendingLength();
        if (length == 0) break;
        std::uint8_t* slot = eventSlots_[eventCount_].bytes.data();
        if (midiInput_->pendingByte(0) == 0xF0) {
            if (sysExUsed + length > kSysExBufferBytes) break;
            std::uint8_t* bytes = sysExBytes_.get() + sysExUsed;
            midiInput_->pop(bytes, length);
            const clap_event_midi_sysex_t event{
                {sizeof(clap_event_midi_sysex_t), 0, CLAP_CORE_EVENT_SPACE_ID,
                 CLAP_EVENT_MIDI_SYSEX, 0},
                0,
                bytes,
                length};
            std::memcpy(slot, &event, sizeof event);
            sysExUsed += length;
        } else {
            clap_event_midi_t event{
                {sizeof(clap_event_midi_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0},
                0,
                {0, 0, 0}};
            midiInput_->pop(event.data, sizeof event.data);
            std::memcpy(slot, &event, sizeof event);
        }
        ++eventCount_;
    }
}

std::uint32_t CLAP_ABI StandaloneHost::inputEventsSize(const clap_input_events_t* list) {
    return std::uint32_t(static_cast<const StandaloneHost*>(list->ctx)->eventCount_);
}

const clap_event_header_t* CLAP_ABI StandaloneHost::inputEventsGet(const clap_input_events_t* list,
                                                                  std::uint32_t index) {
    const auto* host = static_cast<const StandaloneHost*>(list->ctx);
    if (index >= std::uint32_t(host->eventCount_)) return nullptr;
    return reinterpret_cast<const clap_event_header_t*>(host->eventSlots_[index].bytes.data());
}

bool CLAP_ABI StandaloneHost::outputEventsTryPush(const clap_output_events_t* list,
                                                  const clap_event_header_t* event) {
    return static_cast<StandaloneHost*>(list->ctx)->tryPushOutputEvent(event);
}

// Notes and MIDI the plug-in sends become MIDI bytes for the output ports. Events the ports
// cannot carry are accepted and dropped; only a full ring refuses.
bool StandaloneHost::tryPushOutputEvent(const clap_event_header_t* event) {
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID ||
        !midiOutputRunning_.load(std::memory_order_acquire))
        return true;
    switch (event->type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF: {
            const auto* note = asEvent<clap_event_note_t>(event);
            if (note == nullptr || note->channel < 0 || note->channel > 15 || note->key < 0 ||
                note->key > 127)
                return true;
            const bool on = event->type == CLAP_EVENT_NOTE_ON;
            std::uint8_t velocity = midiVelocity(note->velocity);
            if (on && velocity == 0) velocity = 1;  // a note-on of velocity 0 would be a note-off
            const std::uint8_t bytes[3] = {std::uint8_t((on ? 0x90 : 0x80) | note->channel),
                                           std::uint8_t(note->key), velocity};
            return midiOutput_->tryPush(bytes, 3);
        }
        case CLAP_EVENT_MIDI: {
            const auto* midi = asEvent<clap_event_midi_t>(event);
            if (midi == nullptr) return true;
            const std::uint32_t length = midiMessageLength(midi->data[0]);
            return length == 0 || midiOutput_->tryPush(midi->data, length);
        }
        case CLAP_EVENT_MIDI_SYSEX: {
            const auto* sysEx = asEvent<clap_event_midi_sysex_t>(event);
            if (sysEx == nullptr || sysEx->buffer == nullptr || sysEx->size == 0) return true;
            return midiOutput_->tryPush(sysEx->buffer, sysEx->size);
        }
        default: return true;
    }
}

void StandaloneHost::onMidiInput(const std::uint8_t* bytes, std::size_t length) {
    if (bytes == nullptr || length == 0 || bytes[0] == 0xFE) return;  // nor Active Sensing
    if (bytes[0] == 0xF0 ? !notePorts_.inputAcceptsMidi : length > 3) return;
    const SpinLock lock(midiInputLock_);
    if (length > MidiRing::kMaxMessageBytes || !midiInput_->tryPush(bytes, std::uint32_t(length)))
        droppedMidiInput_.fetch_add(1);
}

}  // namespace korvane::standalone
