#pragma once

// An ordered list of CLAP events, usable as a plug-in's input list and as its output list.
// Events are copied in whole (header->size bytes) into storage reserved at construction, so
// pushing never allocates: a push that does not fit is refused, as a host's fixed-size
// output queue would refuse it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clap/events.h"

namespace korvane::host {

class EventList {
public:
    // Room for maxEvents events of up to maxEventBytes bytes on average.
    explicit EventList(std::size_t maxEvents = 8192, std::size_t maxEventBytes = 64);
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Copies the event; false (and nothing stored) when it does not fit or its size is
    // smaller than a header.
    bool push(const clap_event_header& event);
    template <typename Event>
    bool push(const Event& event) {
        return push(event.header);
    }
    // Empties the list and forgets the refused pushes.
    void clear();

    std::uint32_t size() const { return std::uint32_t(offsets_.size()); }
    // Pushes refused since construction or the last clear, from push and from the output list.
    std::uint32_t refusedPushes() const { return refusedPushes_; }
    const clap_event_header* get(std::uint32_t index) const;
    // The event at index seen as its full type; the caller checks header->type first.
    template <typename Event>
    const Event& as(std::uint32_t index) const {
        return *reinterpret_cast<const Event*>(get(index));
    }

    const clap_input_events* input() const { return &input_; }
    const clap_output_events* output() const { return &output_; }

private:
    static std::uint32_t inputSize(const clap_input_events* list);
    static const clap_event_header* inputGet(const clap_input_events* list, std::uint32_t index);
    static bool outputTryPush(const clap_output_events* list, const clap_event_header* event);

    std::vector<std::uint64_t> words_;  // 8-byte aligned event storage
    std::vector<std::uint32_t> offsets_;  // first word of each event
    std::size_t usedWords_ = 0;
    std::size_t maxEvents_;
    std::uint32_t refusedPushes_ = 0;
    clap_input_events input_;
    clap_output_events output_;
};

// A parameter event as a host logs what a plug-in sent: a gesture begin or end, or a value.
struct ParamEvent {
    std::uint16_t type;  // CLAP_EVENT_PARAM_GESTURE_BEGIN, _VALUE or _GESTURE_END
    clap_id paramId;
    double value;  // 0 for the gestures
    bool operator==(const ParamEvent&) const = default;
};

// The list's parameter events, in order; other events are left out.
std::vector<ParamEvent> paramEvents(const EventList& list);

// Events as a host builds them: core event space, flags 0.
clap_event_note noteEvent(std::uint16_t type, std::uint32_t time, std::int16_t key,
                          double velocity, std::int16_t channel = 0, std::int32_t noteId = -1);
clap_event_param_value paramValueEvent(std::uint32_t time, clap_id paramId, double value);
clap_event_midi midiEvent(std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                          std::uint8_t data2);
clap_event_note_expression noteExpressionEvent(std::uint32_t time, clap_note_expression expression,
                                               std::int16_t key, double value,
                                               std::int16_t channel = 0, std::int32_t noteId = -1);

}  // namespace korvane::host
