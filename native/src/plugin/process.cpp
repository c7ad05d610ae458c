// The process call: everything that happened since the previous block becomes one ordered
// list of engine events, which the engine renders into the host's buffers. Audio thread:
// nothing here allocates (the list's room is reserved at construction), locks or calls the
// system.

#include <clap/ext/params.h>

#include <algorithm>
#include <limits>

#include "engine/synth_engine.h"
#include "plugin/plugin_instance.h"

namespace korvane {
namespace {

// MIDI 1.0 status nibbles and channel-mode controllers.
constexpr std::uint8_t kMidiNoteOff = 0x80;
constexpr std::uint8_t kMidiNoteOn = 0x90;
constexpr std::uint8_t kMidiControlChange = 0xB0;
constexpr std::uint8_t kMidiAllSoundOff = 120;
constexpr std::uint8_t kMidiAllNotesOff = 123;
constexpr double kMidiVelocityMax = 127.0;

// Velocity of a key played on the faceplate.
constexpr double kFaceplateVelocity = 100.0 / 127.0;

// The keys of CLAP and MIDI notes.
constexpr int kHighestKey = 127;

// Reads the event as T only when the host made it at least that large.
template <typename T>
const T* eventAs(const clap_event_header_t& header) {
    return header.size >= sizeof(T) ? reinterpret_cast<const T*>(&header) : nullptr;
}

}  // namespace

clap_process_status PluginInstance::process(const clap_process_t& process) {
    if (!engine_ || process.audio_outputs_count == 0 || process.audio_outputs == nullptr)
        return CLAP_PROCESS_ERROR;
    const clap_audio_buffer_t& output = process.audio_outputs[0];
    if (output.data32 == nullptr || output.channel_count == 0 || output.data32[0] == nullptr ||
        (output.channel_count >= 2 && output.data32[1] == nullptr) ||
        process.frames_count > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        return CLAP_PROCESS_ERROR;

    engineEvents_.clear();
    appendTempoChange(process.transport);
    appendChangedValues();
    if (process.in_events != nullptr) appendHostEvents(*process.in_events, process.frames_count);
    if (process.out_events != nullptr) emptyParamQueue(*process.out_events);
    appendFaceplateNotes();

    // A port with one channel holds the right channel; the left output is skipped.
    const bool stereo = output.channel_count >= 2;
    float* left = stereo ? output.data32[0] : nullptr;
    float* right = stereo ? output.data32[1] : output.data32[0];
    engine_->render(left, right, int(process.frames_count), engineEvents_.data(),
                    int(engineEvents_.size()));
    return CLAP_PROCESS_CONTINUE;
}

void PluginInstance::appendTempoChange(const clap_event_transport_t* transport) {
    if (transport == nullptr || (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) == 0) return;
    if (transport->tempo == lastTempo_) return;
    lastTempo_ = transport->tempo;
    appendEvent(0, EngineEventType::Tempo, 0, transport->tempo);
}

void PluginInstance::appendChangedValues() {
    for (int i = 0; i < kParamCount; ++i) {
        const float current = value(i);
        // A not-a-number entry (after activation) always differs.
        if (current == sentValues_[i] || !roomForEvent()) continue;
        appendEvent(0, EngineEventType::ParamChange, i, current);
        sentValues_[i] = current;
    }
}

void PluginInstance::appendHostEvents(const clap_input_events_t& in, std::uint32_t frameCount) {
    if (in.size == nullptr || in.get == nullptr) return;
    const std::uint32_t count = in.size(&in);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The rest of a block's events are lost once the list is full.
        if (!roomForEvent()) return;
        const clap_event_header_t* header = in.get(&in, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
        appendHostEvent(*header, std::int32_t(std::min(header->time, frameCount)));
    }
}

void PluginInstance::appendHostEvent(const clap_event_header_t& header, std::int32_t time) {
    switch (header.type) {
        case CLAP_EVENT_NOTE_ON:
            // A negative key (a wildcard) starts no note, and neither does one beyond 127.
            if (const auto* note = eventAs<clap_event_note_t>(header);
                note && note->key >= 0 && note->key <= kHighestKey)
                appendEvent(time, EngineEventType::NoteOn, note->key, note->velocity);
            break;
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
            // A choke releases like a note-off. A negative key is a wildcard: every note. A key
            // beyond 127 never started a note.
            if (const auto* note = eventAs<clap_event_note_t>(header)) {
                if (note->key < 0)
                    appendEvent(time, EngineEventType::AllNotesOff, 0, 0.0);
                else if (note->key <= kHighestKey)
                    appendEvent(time, EngineEventType::NoteOff, note->key, 0.0);
            }
            break;
        case CLAP_EVENT_PARAM_VALUE:
            if (const auto* param = eventAs<clap_event_param_value_t>(header)) {
                const int index = paramIndexByClapId(param->param_id);
                if (index < 0) break;
                // Stored as the host sent it; the engine clamps and rounds when it applies it.
                const float stored = float(param->value);
                storeValue(index, stored);
                appendEvent(time, EngineEventType::ParamChange, index, stored);
                sentValues_[index] = stored;
                requestFaceplateRefresh();
            }
            break;
        case CLAP_EVENT_MIDI:
            if (const auto* midi = eventAs<clap_event_midi_t>(header)) appendMidi(*midi, time);
            break;
        default:
            // Note expressions, modulation, gestures, transport, system exclusive, MIDI 2.
            break;
    }
}

void PluginInstance::appendMidi(const clap_event_midi_t& midi, std::int32_t time) {
    const std::uint8_t status = midi.data[0] & 0xF0;
    const std::uint8_t data1 = midi.data[1];
    const std::uint8_t data2 = midi.data[2];
    const bool note = status == kMidiNoteOn || status == kMidiNoteOff;
    if (note && data1 > kHighestKey) return;  // not a key: a status byte in the data's place
    if (status == kMidiNoteOn && data2 != 0) {
        appendEvent(time, EngineEventType::NoteOn, data1, data2 / kMidiVelocityMax);
    } else if (status == kMidiNoteOn || status == kMidiNoteOff) {
        appendEvent(time, EngineEventType::NoteOff, data1, 0.0);
    } else if (status == kMidiControlChange &&
               (data1 == kMidiAllSoundOff || data1 == kMidiAllNotesOff)) {
        appendEvent(time, EngineEventType::AllNotesOff, 0, 0.0);
    }
}

void PluginInstance::appendFaceplateNotes() {
    // Time 0 at the end of the list: the engine, never going back in time, plays them at the
    // time of the block's last host event.
    NoteQueueRecord record;
    while (roomForEvent() && noteQueue_.tryPop(record)) {
        if (record.on)
            appendEvent(0, EngineEventType::NoteOn, record.key, kFaceplateVelocity);
        else
            appendEvent(0, EngineEventType::NoteOff, record.key, 0.0);
    }
}

void PluginInstance::emptyParamQueue(const clap_output_events_t& out) {
    if (out.try_push == nullptr) return;
    ParamQueueRecord record;
    while (paramQueue_.tryPop(record)) {
        if (record.index < 0 || record.index >= kParamCount) continue;
        const clap_id id = kParams[record.index].clapId;
        if (record.kind == ParamRecordKind::Value) {
            clap_event_param_value_t event{};
            event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = id;
            event.cookie = nullptr;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = record.value;
            out.try_push(&out, &event.header);
        } else {
            const std::uint16_t type = record.kind == ParamRecordKind::GestureBegin
                                           ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                           : CLAP_EVENT_PARAM_GESTURE_END;
            clap_event_param_gesture_t event{};
            event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
            event.param_id = id;
            out.try_push(&out, &event.header);
        }
    }
}

}  // namespace korvane
