#pragma once

// Small stand-ins for what a CLAP host hands a plug-in: the host record with its params and
// state extensions, event lists and streams, and the plug-in made through clap_entry as a
// host makes it.

#include <clap/clap.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "plugin/plugin_instance.h"

namespace korvane::testing {

// A host that may offer "clap.params" and "clap.state" and records what the plug-in asks.
class FakeHost {
public:
    explicit FakeHost(bool offersParams = true, bool offersState = true);
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    const clap_host_t* clap() const { return &host_; }
    clap_host_t& record() { return host_; }

    bool offersParams;
    bool offersState;
    std::vector<std::string> extensionQueries;
    std::vector<clap_param_rescan_flags> rescans;

private:
    clap_host_t host_;
};

// Copies of events, handed out through a clap_input_events list.
class InputEvents {
public:
    InputEvents();
    template <typename Event>
    void add(const Event& event) {
        // Eight-byte words keep every event type aligned.
        std::vector<std::uint64_t> words((sizeof(Event) + 7) / 8);
        std::memcpy(words.data(), &event, sizeof(Event));
        events_.push_back(std::move(words));
    }
    const clap_input_events_t* clap() const { return &list_; }
    std::size_t size() const { return events_.size(); }

private:
    std::vector<std::vector<std::uint64_t>> events_;
    clap_input_events_t list_;
};

// Keeps copies of the events a plug-in pushes; refuses pushes beyond its capacity.
class OutputEvents {
public:
    explicit OutputEvents(std::size_t capacity = std::numeric_limits<std::size_t>::max());
    const clap_output_events_t* clap() const { return &list_; }

    std::size_t size() const { return events_.size(); }
    const clap_event_header_t& header(std::size_t i) const {
        return *reinterpret_cast<const clap_event_header_t*>(events_[i].data());
    }
    template <typename Event>
    const Event& as(std::size_t i) const {
        return *reinterpret_cast<const Event*>(events_[i].data());
    }
    std::size_t refused = 0;

private:
    std::size_t capacity_;
    std::vector<std::vector<std::uint64_t>> events_;
    clap_output_events_t list_;
};

// An output stream that takes at most maxPerCall bytes per write and, once acceptLimit
// bytes are in, answers every further write with failReturn (0 or -1).
class OutputStream {
public:
    OutputStream();
    const clap_ostream_t* clap() const { return &stream_; }

    std::string bytes;
    std::size_t maxPerCall = std::numeric_limits<std::size_t>::max();
    std::size_t acceptLimit = std::numeric_limits<std::size_t>::max();
    std::int64_t failReturn = -1;

private:
    clap_ostream_t stream_;
};

// An input stream over bytes that returns at most maxPerCall bytes per read and, when
// failAtEnd is set, answers -1 instead of the end of the stream.
class InputStream {
public:
    explicit InputStream(std::string content);
    const clap_istream_t* clap() const { return &stream_; }

    std::string content;
    std::size_t position = 0;
    std::size_t maxPerCall = std::numeric_limits<std::size_t>::max();
    bool failAtEnd = false;

private:
    clap_istream_t stream_;
};

clap_event_note_t noteEvent(std::uint16_t type, std::int16_t key, std::uint32_t time,
                            double velocity = 1.0);
clap_event_param_value_t paramValueEvent(clap_id id, double value, std::uint32_t time = 0);
clap_event_midi_t midiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                            std::uint32_t time = 0);
clap_event_transport_t transportWithTempo(double tempo);

// The plug-in created through clap_entry and initialised, as a host does it; destroyed with
// the handle. Audio buffers for blocks of up to kMaxFrames are part of the handle.
class PluginHandle {
public:
    static constexpr std::uint32_t kMaxFrames = 4096;

    explicit PluginHandle(FakeHost& host);
    ~PluginHandle();
    PluginHandle(const PluginHandle&) = delete;
    PluginHandle& operator=(const PluginHandle&) = delete;

    const clap_plugin_t* plugin() const { return plugin_; }
    PluginInstance& instance() const { return PluginInstance::from(plugin_); }
    const clap_plugin_params_t& params() const;
    const clap_plugin_state_t& state() const;

    bool activate(double sampleRate = 48000.0);
    void deactivate();
    clap_process_status process(std::uint32_t frames, const InputEvents* in = nullptr,
                                const OutputEvents* out = nullptr,
                                const clap_event_transport_t* transport = nullptr);

    // The parameter's value as the host reads it, by its CLAP id.
    double valueOf(const char* id) const;

    std::vector<float> left;
    std::vector<float> right;

private:
    const clap_plugin_t* plugin_;
    bool active_ = false;
};

}  // namespace korvane::testing
