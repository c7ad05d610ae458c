/*
 * Keeps CLAP events one after another in a fixed pool of 64-bit words and exposes them through
 * CLAP's C callback tables. A push copies an event to the end of the used words and notes its
 * first word in offsets_, which get() uses to turn an index back into a header. The callbacks find
 * their list through ctx, which holds its address, so the list must outlive any use of the tables.
 * Nothing here locks, so pushing and reading must not overlap across threads. The free functions
 * build events to push and pick parameter events out of a list.
 */
#include "host/event_list.h"

#include <cstring>

namespace korvane::host {
namespace {

// Rounds up to whole words, so 32 bytes take 4 words and 33 take 5. Each event thus starts on an
// 8-byte boundary, as the doubles inside events need.
constexpr std::size_t wordsFor(std::size_t bytes) { return (bytes + 7) / 8; }

}  // namespace

// The pool gets its full size here: the default 8192 events of 64 bytes make 8 * 8192 = 65536
// words. Events share it, so a larger one can use room that smaller ones left.
EventList::EventList(std::size_t maxEvents, std::size_t maxEventBytes)
    : words_(wordsFor(maxEventBytes) * maxEvents),
      maxEvents_(maxEvents),
      input_{this, &inputSize, &inputGet},
      output_{this, &outputTryPush} {
    offsets_.reserve(maxEvents);
}

bool EventList::push(const clap_event_header& event) {
    const std::size_t words = wordsFor(event.size);
    // Both limits count: many small events run out of offsets, a few large ones run out of words.
    // With 4 words left, a 40-byte event needs 5 and is refused, while a 32-byte one still fits.
    if (event.size < sizeof(clap_event_header) || offsets_.size() >= maxEvents_ ||
        usedWords_ + words > words_.size()) {
        ++refusedPushes_;
        return false;
    }
    // Copies past the header into the rest of the event, so event must be the start of a full
    // object of size bytes, not a header standing alone.
    std::memcpy(&words_[usedWords_], &event, event.size);
    offsets_.push_back(std::uint32_t(usedWords_));
    usedWords_ += words;
    return true;
}

// The storage stays allocated, and the next push writes over it from word 0, so pointers got
// earlier must not be used after this.
void EventList::clear() {
    offsets_.clear();
    usedWords_ = 0;
    refusedPushes_ = 0;
}

const clap_event_header* EventList::get(std::uint32_t index) const {
    if (index >= offsets_.size()) return nullptr;
    return reinterpret_cast<const clap_event_header*>(&words_[offsets_[index]]);
}

std::uint32_t EventList::inputSize(const clap_input_events* list) {
    return static_cast<const EventList*>(list->ctx)->size();
}

const clap_event_header* EventList::inputGet(const clap_input_events* list, std::uint32_t index) {
    return static_cast<const EventList*>(list->ctx)->get(index);
}

bool EventList::outputTryPush(const clap_output_events* list, const clap_event_header* event) {
    auto& self = *static_cast<EventList*>(list->ctx);
    // A null event is counted as a refused push as well.
    if (event != nullptr) return self.push(*event);
    ++self.refusedPushes_;
    return false;
}

clap_event_note noteEvent(std::uint16_t type, std::uint32_t time, std::int16_t key,
                          double velocity, std::int16_t channel, std::int32_t noteId) {
    clap_event_note event{};
    event.header = {sizeof(clap_event_note), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    event.note_id = noteId;
    event.port_index = 0;
    event.channel = channel;
    event.key = key;
    event.velocity = velocity;
    return event;
}

// The type is checked before as() casts, since reading a shorter event as a longer one would run
// into its neighbour.
std::vector<ParamEvent> paramEvents(const EventList& list) {
    std::vector<ParamEvent> events;
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        const std::uint16_t type = list.get(i)->type;
        if (type == CLAP_EVENT_PARAM_VALUE) {
            const auto& value = list.as<clap_event_param_value>(i);
            events.push_back({type, value.param_id, value.value});
        } else if (type == CLAP_EVENT_PARAM_GESTURE_BEGIN || type == CLAP_EVENT_PARAM_GESTURE_END) {
            events.push_back({type, list.as<clap_event_param_gesture>(i).param_id, 0.0});
        }
    }
    return events;
}

clap_event_param_value paramValueEvent(std::uint32_t time, clap_id paramId, double value) {
    clap_event_param_value event{};
    event.header = {sizeof(clap_event_param_value), time, CLAP_CORE_EVENT_SPACE_ID,
                    CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = paramId;
    event.cookie = nullptr;
    // In CLAP, -1 is a wildcard, so the value addresses the parameter as a whole and not one note,
    // port, channel or key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return event;
}

clap_event_midi midiEvent(std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                          std::uint8_t data2) {
    clap_event_midi event{};
    event.header = {sizeof(clap_event_midi), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    event.port_index = 0;
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    return event;
}

clap_event_note_expression noteExpressionEvent(std::uint32_t time, clap_note_expression expression,
                                               std::int16_t key, double value,
                                               std::int16_t channel, std::int32_t noteId) {
    clap_event_note_expression event{};
    event.header = {sizeof(clap_event_note_expression), time, CLAP_CORE_EVENT_SPACE_ID,
                    CLAP_EVENT_NOTE_EXPRESSION, 0};
    event.expression_id = expression;
    // With the default noteId of -1, the port, channel and key decide which notes are meant.
    event.note_id = noteId;
    event.port_index = 0;
    event.channel = channel;
    event.key = key;
    event.value = value;
    return event;
}

}  // namespace korvane::host
