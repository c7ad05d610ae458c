// The bytes as a host's calls on one plug-in instance. Layout (numbers little-endian; reads
// past the end give 0):
//
//   rate       u8: an index into kUsualRates; below 0xF0 any rate from 8 to 384 kHz (u32,
//              then u8 for a fraction); otherwise any double (u64 bits)
//   maxFrames  u16: 1 + value % kLargestBlock
//   then operations until the bytes or the frame budget run out, each an op byte % 8:
//     0 block     frames u16, shape, count u8 (% 48), that many events
//     1 silence   frames u16, shape, repeats u8: repeats + 1 calls without events
//     2 burst     frames u16, shape, count u16 (% 5000 + 1), step u8, one event repeated
//                 count times; a note's key moves by the step's low seven bits (modulo
//                 128) and the time by its top bit each time
//     3 reset
//     4 activate  u8 (odd: deactivate first), rate, maxFrames
//     5 flush     count u8 (% 16), that many events, through the params extension
//     6 state     count u8 (% 8), that many lines (parameter u8, value) loaded as a state
//     7 restart   stop and start processing
//   frames: 1 + value % maxFrames
//   shape u8: bits 0-2 the port (0-4 two channels, 5 one, 6 three, 7 a broken call, whose
//          kind a u8 follows), bits 3-4 the transport (none; a tempo, u8; everything, from
//          u8 flags on; as before), bit 5 audio inputs, bit 6 inputs in place, bit 7 an
//          output list that refuses every push
//   event: type u8 (% 14; 13 is a type CLAP does not have), space u8 (below 0xF8 the core
//          space), flags u8, time u16, size u8 (% 8: 5 a header only, 6 a byte short, 7
//          sixteen bytes long, else exact), then its fields (decodeEvent)
//   values: unit values, keys, tempos and parameter values from a u8 each (unitValue, key,
//          tempo, paramValue), which now and then pick something no sane host sends

#include <clap/entry.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_source.h"
#include "engine/param_table.h"
#include "fuzz_targets.h"
#include "host/host.h"
#include "in_process_plugin.h"

namespace korvane::fuzz {
namespace {

constexpr double kUsualRates[] = {8000,  11025, 16000,  22050,  32000,  44100, 48000,
                                  88200, 96000, 176400, 192000, 352800, 384000};
constexpr std::uint32_t kLargestBlock = 4096;
constexpr std::uint32_t kEventsPerBlock = 48;
// More than the plug-in's event list holds (4096), so a burst can fill it.
constexpr std::uint32_t kLargestBurst = 5000;
// Frames one input may play in all: 22 s at 48 kHz, two minutes at 8 kHz; long enough for
// slow runaway growth, short enough to keep the fuzzer quick.
constexpr std::uint64_t kFrameBudget = std::uint64_t(1) << 20;
constexpr std::uint16_t kUnknownEventType = 0x4B56;

double sampleRate(ByteSource& in) {
    const std::uint8_t pick = in.u8();
    if (pick < std::size(kUsualRates)) return kUsualRates[pick];
    if (pick < 0xF0) {
        const double whole = 8000.0 + in.u32() % 376001;
        return whole + in.u8() / 256.0;
    }
    return in.f64();  // zero, negative, not-a-number, huge: what a broken host might send
}

std::uint32_t blockLength(ByteSource& in, std::uint32_t maxFrames) { return 1 + in.u16() % maxFrames; }

// A fraction 0 to 1 mostly, and now and then what no sane host sends.
double unitValue(std::uint8_t b) {
    if (b <= 200) return b / 200.0;
    constexpr double kOdd[] = {0.0, -1.0, 2.0, NAN, INFINITY, -INFINITY, 1e30, 1e-40, -0.5, 127.0};
    return kOdd[(b - 201) % std::size(kOdd)];
}

// Within the parameter's range mostly, at and past its bounds, and non-finite.
double paramValue(ByteSource& in, int index) {
    const std::uint8_t b = in.u8();
    const ParamInfo& p = kParams[index];
    if (b <= 200) return p.minValue + (p.maxValue - p.minValue) * (b / 200.0);
    switch (b) {
        case 201:
            return p.minValue - 1.0;
        case 202:
            return p.maxValue + 1.0;
        case 203:
            return NAN;
        case 204:
            return INFINITY;
        case 205:
            return -INFINITY;
        case 206:
            return 1e30;
        case 207:
            return -1e30;
        case 208:
            return 1e-300;
        default:
            return in.f64();
    }
}

// Keys 0 to 250, the wildcard -1, and a few that CLAP's range does not hold.
std::int16_t key(std::uint8_t b) {
    if (b <= 250) return b;
    constexpr std::int16_t kOdd[] = {-1, -2, 1000, 32767, -32768};
    return kOdd[b - 251];
}

std::int16_t smallId(std::uint8_t b) { return b == 0xFF ? -1 : b; }

clap_id paramId(ByteSource& in) {
    const std::uint8_t b = in.u8();
    return b < kParamCount ? kParams[b].clapId : in.u32();
}

double tempo(ByteSource& in) {
    const std::uint8_t b = in.u8();
    if (b <= 200) return 20.0 + b * 1.5;
    constexpr double kOdd[] = {0.0, -120.0, NAN, INFINITY, 1e9, 1e-9, 999.0};
    return b - 201 < int(std::size(kOdd)) ? kOdd[b - 201] : in.f64();
}

union AnyEvent {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_note_expression_t expression;
    clap_event_param_value_t value;
    clap_event_param_mod_t mod;
    clap_event_param_gesture_t gesture;
    clap_event_transport_t transport;
    clap_event_midi_t midi;
    clap_event_midi_sysex_t sysex;
    clap_event_midi2_t midi2;
};

// A host's input list. Each event lives in storage of exactly its declared size, so that a
// read past it is the address sanitizer's to see.
class InputEvents {
public:
    InputEvents() : list_{this, &size, &get} {}

    void add(const AnyEvent& event, std::uint32_t fullSize, std::uint32_t declaredSize) {
        const std::size_t bytes = std::max<std::size_t>(declaredSize, sizeof(clap_event_header_t));
        auto copy = std::make_unique<std::uint8_t[]>(bytes);
        std::memcpy(copy.get(), &event, std::min<std::size_t>(bytes, fullSize));
        events_.push_back(reinterpret_cast<const clap_event_header_t*>(copy.get()));
        storage_.push_back(std::move(copy));
    }
    // Bytes a system exclusive event points to, kept as long as the list.
    const std::uint8_t* keep(std::span<const std::uint8_t> bytes) {
        buffers_.emplace_back(bytes.begin(), bytes.end());
        return buffers_.back().empty() ? nullptr : buffers_.back().data();
    }
    const clap_input_events_t* list() const { return &list_; }

private:
    static std::uint32_t size(const clap_input_events_t* list) {
        return std::uint32_t(static_cast<const InputEvents*>(list->ctx)->events_.size());
    }
    static const clap_event_header_t* get(const clap_input_events_t* list, std::uint32_t index) {
        const auto& events = static_cast<const InputEvents*>(list->ctx)->events_;
        return index < events.size() ? events[index] : nullptr;
    }

    std::vector<std::unique_ptr<std::uint8_t[]>> storage_;
    std::vector<const clap_event_header_t*> events_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    clap_input_events_t list_;
};

// A host's output list, checking what the plug-in hands it.
class OutputEvents {
public:
    explicit OutputEvents(bool refuse) : refuse_(refuse), list_{this, &tryPush} {}
    const clap_output_events_t* list() const { return &list_; }
    const std::string& fault() const { return fault_; }

private:
    static bool tryPush(const clap_output_events_t* list, const clap_event_header_t* event) {
        auto& self = *static_cast<OutputEvents*>(list->ctx);
        if (self.fault_.empty()) self.fault_ = check(event);
        return !self.refuse_;
    }
    static std::string check(const clap_event_header_t* event) {
        if (event == nullptr) return "the plug-in pushed a null event";
        if (event->space_id != CLAP_CORE_EVENT_SPACE_ID)
            return "the plug-in pushed an event of another space";
        switch (event->type) {
            case CLAP_EVENT_PARAM_VALUE:
                return event->size == sizeof(clap_event_param_value_t) ? ""
                                                                       : "a value event of the wrong size";
            case CLAP_EVENT_PARAM_GESTURE_BEGIN:
            case CLAP_EVENT_PARAM_GESTURE_END:
                return event->size == sizeof(clap_event_param_gesture_t)
                           ? ""
                           : "a gesture event of the wrong size";
            default:
                return "the plug-in pushed an event of type " + std::to_string(event->type);
        }
    }

    bool refuse_;
    std::string fault_;
    clap_output_events_t list_;
};

std::uint32_t fullSize(std::uint16_t type) {
    switch (type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
        case CLAP_EVENT_NOTE_END:
            return sizeof(clap_event_note_t);
        case CLAP_EVENT_NOTE_EXPRESSION:
            return sizeof(clap_event_note_expression_t);
        case CLAP_EVENT_PARAM_VALUE:
            return sizeof(clap_event_param_value_t);
        case CLAP_EVENT_PARAM_MOD:
            return sizeof(clap_event_param_mod_t);
        case CLAP_EVENT_PARAM_GESTURE_BEGIN:
        case CLAP_EVENT_PARAM_GESTURE_END:
            return sizeof(clap_event_param_gesture_t);
        case CLAP_EVENT_TRANSPORT:
            return sizeof(clap_event_transport_t);
        case CLAP_EVENT_MIDI:
            return sizeof(clap_event_midi_t);
        case CLAP_EVENT_MIDI_SYSEX:
            return sizeof(clap_event_midi_sysex_t);
        case CLAP_EVENT_MIDI2:
            return sizeof(clap_event_midi2_t);
        default:
            return sizeof(clap_event_header_t) + 8;
    }
}

clap_event_transport_t transportFrom(ByteSource& in, bool everything) {
    clap_event_transport_t t{};
    t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    t.flags = everything ? in.u8() : CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = tempo(in);
    if (everything) {
        t.tempo_inc = unitValue(in.u8()) - 0.5;
        t.song_pos_beats = std::int64_t(in.u32()) << 16;
        t.song_pos_seconds = std::int64_t(in.u32()) << 16;
        t.bar_number = std::int32_t(in.u16());
        t.tsig_num = in.u8();
        t.tsig_denom = in.u8();
    }
    return t;
}

struct DecodedEvent {
    AnyEvent event;
    std::uint32_t fullSize;
    std::uint32_t declaredSize;
};

DecodedEvent decodeEvent(ByteSource& in, InputEvents& events) {
    const std::uint8_t typePick = in.u8() % 14;
    const std::uint16_t type = typePick == 13 ? kUnknownEventType : typePick;
    const std::uint8_t space = in.u8();
    const std::uint32_t flags = in.u8();
    const std::uint32_t time = in.u16();
    const std::uint32_t size = fullSize(type);
    std::uint32_t declared = size;
    switch (in.u8() % 8) {
        case 5:
            declared = sizeof(clap_event_header_t);
            break;
        case 6:
            declared = size - 1;
            break;
        case 7:
            declared = size + 16;
            break;
        default:
            break;
    }

    DecodedEvent d{};
    d.fullSize = size;
    d.declaredSize = declared;
    AnyEvent& e = d.event;
    switch (type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
        case CLAP_EVENT_NOTE_END:
            e.note.key = key(in.u8());
            e.note.velocity = unitValue(in.u8());
            e.note.channel = smallId(in.u8());
            e.note.note_id = smallId(in.u8());
            e.note.port_index = smallId(in.u8() % 4 == 3 ? 0xFF : 0);
            break;
        case CLAP_EVENT_NOTE_EXPRESSION:
            e.expression.expression_id = in.u8() % 9;  // 7 and 8 are no expression
            e.expression.key = key(in.u8());
            e.expression.value = unitValue(in.u8()) * 4.0 - 1.0;
            e.expression.note_id = smallId(in.u8());
            e.expression.channel = smallId(in.u8());
            break;
        case CLAP_EVENT_PARAM_VALUE: {
            const std::uint8_t pick = in.u8();
            const int index = pick % kParamCount;
            e.value.param_id = pick < 0xF0 ? kParams[index].clapId : in.u32();
            e.value.value = paramValue(in, index);
            e.value.note_id = smallId(in.u8());
            e.value.key = -1;
            e.value.channel = -1;
            e.value.port_index = -1;
            break;
        }
        case CLAP_EVENT_PARAM_MOD:
            e.mod.param_id = paramId(in);
            e.mod.amount = unitValue(in.u8()) * 2.0 - 1.0;
            e.mod.note_id = smallId(in.u8());
            e.mod.key = -1;
            e.mod.channel = -1;
            e.mod.port_index = -1;
            break;
        case CLAP_EVENT_PARAM_GESTURE_BEGIN:
        case CLAP_EVENT_PARAM_GESTURE_END:
            e.gesture.param_id = paramId(in);
            break;
        case CLAP_EVENT_TRANSPORT:
            e.transport = transportFrom(in, true);
            break;
        case CLAP_EVENT_MIDI:
            e.midi.port_index = in.u8() % 2;
            for (std::uint8_t& b : e.midi.data) b = in.u8();
            break;
        case CLAP_EVENT_MIDI_SYSEX: {
            const std::span<const std::uint8_t> bytes = in.take(in.u8() % 32);
            e.sysex.buffer = events.keep(bytes);
            e.sysex.size = std::uint32_t(bytes.size());
            break;
        }
        case CLAP_EVENT_MIDI2:
            for (std::uint32_t& word : e.midi2.data) word = in.u32();
            break;
        default:
            break;
    }
    e.header.size = declared;
    e.header.time = time;
    e.header.space_id = space < 0xF8 ? CLAP_CORE_EVENT_SPACE_ID : space;
    e.header.type = type;
    e.header.flags = flags;
    return d;
}

bool isNote(std::uint16_t type) { return type <= CLAP_EVENT_NOTE_END; }

std::string paramName(clap_id id) {
    const int index = paramIndexByClapId(id);
    return index >= 0 ? kParams[index].id : "id " + std::to_string(id);
}

// One event as a line of the trace.
std::string describe(const DecodedEvent& d) {
    const AnyEvent& e = d.event;
    static const char* const kNames[] = {
        "note-on",       "note-off",    "choke",     "note-end", "expression", "value", "modulation",
        "gesture-begin", "gesture-end", "transport", "midi",     "sysex",      "midi2"};
    std::string text = e.header.type < std::size(kNames) ? kNames[e.header.type] : "unknown";
    char detail[160] = "";
    switch (e.header.type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
        case CLAP_EVENT_NOTE_END:
            std::snprintf(detail, sizeof detail, " key %d velocity %g channel %d", e.note.key,
                          e.note.velocity, e.note.channel);
            break;
        case CLAP_EVENT_PARAM_VALUE:
            std::snprintf(detail, sizeof detail, " %s = %.9g", paramName(e.value.param_id).c_str(),
                          e.value.value);
            break;
        case CLAP_EVENT_MIDI:
            std::snprintf(detail, sizeof detail, " %02X %02X %02X", e.midi.data[0], e.midi.data[1],
                          e.midi.data[2]);
            break;
        case CLAP_EVENT_TRANSPORT:
            std::snprintf(detail, sizeof detail, " flags %X tempo %g", e.transport.flags, e.transport.tempo);
            break;
        default:
            break;
    }
    text += detail;
    text += " at " + std::to_string(e.header.time);
    if (d.declaredSize != d.fullSize)
        text += ", size " + std::to_string(d.declaredSize) + " of " + std::to_string(d.fullSize);
    if (e.header.space_id != CLAP_CORE_EVENT_SPACE_ID) text += ", space " + std::to_string(e.header.space_id);
    return text;
}

// The output (and input) buffers of one call, each channel its own allocation of exactly the
// block's length, first filled with not-a-number so that unwritten samples show.
class AudioBuffers {
public:
    AudioBuffers(std::uint32_t channels, std::uint32_t frames) : frames_(frames) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            channels_.push_back(std::make_unique<float[]>(frames));
            std::fill_n(channels_.back().get(), frames, NAN);
            pointers_.push_back(channels_.back().get());
        }
        buffer_.data32 = pointers_.data();
        buffer_.channel_count = channels;
    }
    clap_audio_buffer_t* buffer() { return &buffer_; }
    float** pointers() { return pointers_.data(); }

    std::string fault(std::uint32_t channelsWritten) const {
        for (std::uint32_t c = 0; c < channelsWritten; ++c) {
            for (std::uint32_t i = 0; i < frames_; ++i) {
                const float s = channels_[c][i];
                const std::string where = " at frame " + std::to_string(i) + " of " +
                                          std::to_string(frames_) + ", channel " + std::to_string(c);
                if (std::isnan(s)) return "not-a-number or unwritten" + where;
                if (std::isinf(s)) return "infinite sample" + where;
                if (std::fpclassify(s) == FP_SUBNORMAL) return "subnormal sample" + where;
                if (std::fabs(s) > kOutputBound)
                    return "sample " + std::to_string(s) + " beyond the bound" + where;
            }
        }
        return {};
    }

private:
    std::uint32_t frames_;
    std::vector<std::unique_ptr<float[]>> channels_;
    std::vector<float*> pointers_;
    clap_audio_buffer_t buffer_{};
};

class HostRun {
public:
    // trace: where to write one line per call and event, or null.
    HostRun(ByteSource& in, std::FILE* trace) : in_(in), trace_(trace), plugin_(host_) {}

    std::string run() {
        if (std::string fault = activate(false); !fault.empty()) return fault;
        while (active_ && !in_.exhausted() && framesLeft_ > 0) {
            std::string fault;
            switch (in_.u8() % 8) {
                case 0:
                    fault = block();
                    break;
                case 1:
                    fault = silence();
                    break;
                case 2:
                    fault = burst();
                    break;
                case 3:
                    log("reset");
                    plugin_.reset();
                    break;
                case 4:
                    fault = activate(in_.u8() % 2 == 1);
                    break;
                case 5:
                    fault = flush();
                    break;
                case 6:
                    fault = loadState();
                    break;
                case 7:
                    log("stop and start processing");
                    plugin_.stopProcessing();
                    plugin_.startProcessing();
                    break;
            }
            if (!fault.empty()) return fault + " (" + where() + ")";
        }
        return {};
    }

private:
    void log(const std::string& line) const {
        if (trace_ != nullptr) std::fprintf(trace_, "%s\n", line.c_str());
    }

    DecodedEvent nextEvent(InputEvents& events) {
        const DecodedEvent d = decodeEvent(in_, events);
        log("  " + describe(d));
        return d;
    }

    std::string where() const {
        char text[96];
        std::snprintf(text, sizeof text, "at %.6g Hz, %llu frames after activation", rate_,
                      static_cast<unsigned long long>(framesSinceActivation_));
        return text;
    }

    std::string activate(bool deactivateFirst) {
        if (deactivateFirst) plugin_.deactivate();
        rate_ = sampleRate(in_);
        maxFrames_ = 1 + in_.u16() % kLargestBlock;
        active_ = plugin_.activate(rate_, 1, maxFrames_);
        log(std::string(active_ ? "activate at " : "activation refused at ") + std::to_string(rate_) +
            " Hz, blocks up to " + std::to_string(maxFrames_));
        if (!active_ && std::isfinite(rate_) && rate_ >= 1.0 && rate_ < 2e9)
            return "activation refused at " + std::to_string(rate_) + " Hz";
        if (active_) plugin_.startProcessing();
        framesSinceActivation_ = 0;
        return {};
    }

    // How a call hands over its buffers and transport; see the layout at the top.
    struct Shape {
        std::uint32_t channels = 2;
        std::optional<std::uint8_t> broken;  // which part of the call is missing
        bool withInputs = false;
        bool inPlace = false;
        bool refuseOutput = false;
    };

    Shape shape() {
        const std::uint8_t bits = in_.u8();
        Shape s;
        const std::uint8_t port = bits & 7;
        s.channels = port == 5 ? 1 : port == 6 ? 3 : 2;
        if (port == 7) s.broken = in_.u8() % 5;
        switch ((bits >> 3) & 3) {
            case 0:
                hasTransport_ = false;
                break;
            case 1:
                transport_ = transportFrom(in_, false);
                hasTransport_ = true;
                break;
            case 2:
                transport_ = transportFrom(in_, true);
                hasTransport_ = true;
                break;
            default:
                break;  // as in the previous call
        }
        s.withInputs = bits & 0x20;
        s.inPlace = bits & 0x40;
        s.refuseOutput = bits & 0x80;
        if (trace_ != nullptr) {
            std::string text = "  " + std::to_string(s.channels) + " channels";
            if (s.broken) text += ", broken in part " + std::to_string(*s.broken);
            if (hasTransport_) text += ", tempo " + std::to_string(transport_.tempo);
            if (s.withInputs) text += s.inPlace ? ", inputs in place" : ", inputs";
            if (s.refuseOutput) text += ", output refused";
            log(text);
        }
        return s;
    }

    std::string silence() {
        const std::uint32_t frames = blockLength(in_, maxFrames_);
        const Shape s = shape();
        const int repeats = 1 + in_.u8();
        log(std::to_string(repeats) + " blocks of " + std::to_string(frames) + " frames without events");
        for (int i = 0; i < repeats && framesLeft_ > 0; ++i)
            if (std::string fault = process(frames, s, InputEvents()); !fault.empty()) return fault;
        return {};
    }

    std::string block() {
        const std::uint32_t frames = blockLength(in_, maxFrames_);
        const Shape s = shape();
        InputEvents events;
        const int count = in_.u8() % kEventsPerBlock;
        log("a block of " + std::to_string(frames) + " frames with " + std::to_string(count) + " events");
        for (int i = 0; i < count; ++i) {
            const DecodedEvent d = nextEvent(events);
            events.add(d.event, d.fullSize, d.declaredSize);
        }
        return process(frames, s, events);
    }

    std::string burst() {
        const std::uint32_t frames = blockLength(in_, maxFrames_);
        const Shape s = shape();
        const std::uint32_t count = 1 + in_.u16() % kLargestBurst;
        const std::uint8_t step = in_.u8();
        const int keyStep = step & 0x7F;
        const std::uint32_t timeStep = step >> 7;
        InputEvents events;
        log("a block of " + std::to_string(frames) + " frames with " + std::to_string(count) + " times");
        DecodedEvent d = nextEvent(events);
        for (std::uint32_t i = 0; i < count; ++i) {
            events.add(d.event, d.fullSize, d.declaredSize);
            if (isNote(d.event.header.type) && d.event.note.key >= 0 && d.event.note.key < 128)
                d.event.note.key = std::int16_t((d.event.note.key + keyStep) % 128);
            d.event.header.time += timeStep;
        }
        return process(frames, s, events);
    }

    std::string process(std::uint32_t frames, const Shape& s, const InputEvents& events) {
        AudioBuffers outputs(s.channels, frames);
        AudioBuffers inputs(2, frames);  // not-a-number: the plug-in must not mix them in
        clap_audio_buffer_t inPlace = *outputs.buffer();
        OutputEvents out(s.refuseOutput);

        clap_process_t call{};
        call.steady_time = std::int64_t(steadyTime_);
        call.frames_count = frames;
        call.transport = hasTransport_ ? &transport_ : nullptr;
        call.audio_inputs = s.withInputs ? (s.inPlace ? &inPlace : inputs.buffer()) : nullptr;
        call.audio_inputs_count = s.withInputs ? 1 : 0;
        call.audio_outputs = outputs.buffer();
        call.audio_outputs_count = 1;
        call.in_events = events.list();
        call.out_events = out.list();
        if (s.broken) {
            switch (*s.broken) {
                case 0:
                    call.audio_outputs_count = 0;
                    break;
                case 1:
                    call.audio_outputs = nullptr;
                    break;
                case 2:
                    outputs.buffer()->data32 = nullptr;
                    break;
                case 3:
                    outputs.pointers()[0] = nullptr;
                    break;
                case 4:
                    outputs.pointers()[1] = nullptr;
                    break;
            }
        }

        const clap_process_status status = plugin_.process(call);
        steadyTime_ += frames;
        if (!out.fault().empty()) return out.fault();
        if (s.broken) return status == CLAP_PROCESS_ERROR ? "" : "a broken process call did not fail";
        framesLeft_ -= std::min<std::uint64_t>(framesLeft_, frames);
        framesSinceActivation_ += frames;
        if (status != CLAP_PROCESS_CONTINUE) return "process returned " + std::to_string(status);
        return outputs.fault(std::min<std::uint32_t>(s.channels, 2));
    }

    std::string flush() {
        InputEvents events;
        const int count = in_.u8() % 16;
        log("a flush with " + std::to_string(count) + " events");
        for (int i = 0; i < count; ++i) {
            const DecodedEvent d = nextEvent(events);
            events.add(d.event, d.fullSize, d.declaredSize);
        }
        OutputEvents out(false);
        plugin_.params()->flush(&plugin_.plugin(), events.list(), out.list());
        return out.fault();
    }

    std::string loadState() {
        std::string text = "Korvane\n";
        const int lines = in_.u8() % 8;
        for (int i = 0; i < lines; ++i) {
            const int index = in_.u8() % kParamCount;
            char line[128];
            std::snprintf(line, sizeof line, "%s %.9g\n", kParams[index].id, paramValue(in_, index));
            text += line;
        }
        log("a state load: " + text.substr(text.find('\n') + 1));
        return plugin_.load(text) ? "" : "the plug-in refused a state";
    }

    ByteSource& in_;
    std::FILE* trace_;
    host::Host host_{"korvane-fuzz"};
    testing::InProcessPlugin plugin_;
    bool active_ = false;
    double rate_ = 0.0;
    std::uint32_t maxFrames_ = 1;
    std::uint64_t framesLeft_ = kFrameBudget;
    std::uint64_t framesSinceActivation_ = 0;
    std::uint64_t steadyTime_ = 0;
    clap_event_transport_t transport_{};
    bool hasTransport_ = false;
};

}  // namespace

std::string fuzzProcess(Bytes bytes) {
    ByteSource in(bytes);
    // KORVANE_FUZZ_TRACE set: the calls go to stderr as they are made, to read a finding by.
    return HostRun(in, std::getenv("KORVANE_FUZZ_TRACE") != nullptr ? stderr : nullptr).run();
}

}  // namespace korvane::fuzz
