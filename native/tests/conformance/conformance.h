#pragma once

// Shared pieces of the host-conformance suite: the built Korvane.clap loaded once per test
// program, a plug-in ready to play, seeded random performances, and the checks a careful host
// makes on every block of output.

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/event_list.h"
#include "host/host.h"
#include "host/hosted_plugin.h"
#include "host/plugin_module.h"
#include "host/process_block.h"

namespace korvane::conformance {

inline constexpr const char* kPluginId = "co.tessaline.korvane";

// The module under test, loaded on first use and kept for the program's life.
const host::PluginModule& module();

// A host and one instance of the plug-in on it, initialised.
struct Instance {
    explicit Instance(host::Host::Offer offer = {});
    std::unique_ptr<host::Host> host;
    std::unique_ptr<host::HostedPlugin> plugin;
};

// Every parameter the plug-in reports, in its order.
struct ParamSummary {
    clap_id id;
    std::string name;
    double minValue;
    double maxValue;
    double defaultValue;
    std::uint32_t flags;
};
std::vector<ParamSummary> reportedParams(const host::HostedPlugin& plugin);
// The CLAP id of a parameter known to the plug-in by this name; fails the test otherwise.
clap_id paramIdByName(const host::HostedPlugin& plugin, const std::string& name);

// Any event a test sends, kept by value.
union AnyEvent {
    clap_event_header header;
    clap_event_note note;
    clap_event_param_value param;
    clap_event_midi midi;
    clap_event_note_expression expression;
};
AnyEvent anyEvent(const clap_event_note& event);
AnyEvent anyEvent(const clap_event_note_expression& event);
AnyEvent anyEvent(const clap_event_param_value& event);
AnyEvent anyEvent(const clap_event_midi& event);

struct TimedEvent {
    std::int64_t frame;  // from the start of the performance
    AnyEvent event;
};

// A performance laid out in frames, independent of how it is later cut into blocks.
class Timeline {
public:
    void add(std::int64_t frame, const AnyEvent& event);
    // Pushes the events of [blockStart, blockStart + frames) into the list, at block times.
    void pushBlock(std::int64_t blockStart, std::uint32_t frames, host::EventList& list);
    const std::vector<TimedEvent>& events() const { return events_; }

private:
    std::vector<TimedEvent> events_;  // sorted by frame, stable
    std::size_t next_ = 0;
};

// Where parameter values are taken from in random performances.
enum class ValueChoice {
    InRange,  // uniform within the reported range, and the bounds
    Hostile,  // also far outside the range, infinite and not-a-number
};

// A seeded random performance over totalFrames: notes on and off (with the key, channel and
// velocity spread of real playing), parameter events for every parameter, and MIDI.
Timeline randomPerformance(const std::vector<ParamSummary>& params, std::uint32_t seed,
                           std::int64_t totalFrames, ValueChoice values);

// The value written into output buffers before each call: a not-a-number with a payload the
// plug-in would never produce.
float unwrittenMarker();

// Empty when the first frames of every channel hold finite, normal-or-zero samples and the
// guard samples after them are untouched; otherwise a description of the first fault.
std::string outputFault(const host::AudioOutput& output, std::uint32_t frames);

// Largest absolute sample of the first frames over all channels.
float peak(const host::AudioOutput& output, std::uint32_t frames);

// How a run cuts its frames into process calls: every block `fixed` frames long (0: as long
// as the player's buffers), or, when randomMax is set, each block a seeded random length from
// 1 to randomMax.
struct BlockPattern {
    std::uint32_t fixed = 0;
    std::uint32_t randomMax = 0;
    std::uint32_t largest() const { return randomMax != 0 ? randomMax : fixed; }
};

// Drives an active, processing plug-in block by block the way a host's audio thread does,
// checking every block. The plug-in's output can be kept for comparisons.
class Player {
public:
    Player(const host::HostedPlugin& plugin, std::uint32_t maxFrames, std::uint32_t channels = 2);

    // Plays the next frames of the timeline. Returns the first fault (a failed process call
    // or a faulty block), empty when every block was clean.
    std::string play(Timeline& timeline, std::int64_t frames, BlockPattern pattern = {},
                     std::uint32_t seed = 1);
    // Plays frames with no events.
    std::string play(std::int64_t frames, BlockPattern pattern = {});

    // A block with a sample of larger magnitude is faulty.
    float outputBound = std::numeric_limits<float>::infinity();

    // Everything played while recording is on, left and right.
    bool recording = false;
    std::vector<float> left;
    std::vector<float> right;

    host::ProcessBlock block;
    std::int64_t position = 0;

private:
    const host::HostedPlugin& plugin_;
};

// The guard samples after every output channel.
inline constexpr std::uint32_t kGuardFrames = 64;

}  // namespace korvane::conformance
