/*
 * Builds plug-in instances from one loaded module, lays out events on a frame timeline and plays
 * them block by block while checking the audio. A test activates the plug-in and starts processing
 * first, then hands a Player the events. For each block the Player pulls due events from the
 * Timeline, fills the output with a marker, runs the plug-in and inspects the result. The
 * Timeline's cursor and the Player's position only move forward, so a replay needs a fresh pair.
 */
#include "conformance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "host/host_error.h"

namespace korvane::conformance {

const host::PluginModule& module() {
    static const host::PluginModule loaded(KORVANE_PLUGIN_PATH);
    return loaded;
}

// The host must come first, since the plug-in is built on it. Members are destroyed in reverse, so
// the plug-in goes before its host.
Instance::Instance(host::Host::Offer offer)
    : host(std::make_unique<host::Host>("korvane conformance host", offer)),
      plugin(std::make_unique<host::HostedPlugin>(module(), *host, kPluginId)) {
    if (!plugin->init()) throw host::HostError("init failed");
}

std::vector<ParamSummary> reportedParams(const host::HostedPlugin& plugin) {
    std::vector<ParamSummary> params;
    const clap_plugin_params& ext = *plugin.params();
    const std::uint32_t count = ext.count(&plugin.plugin());
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info info{};
        if (!ext.get_info(&plugin.plugin(), i, &info)) {
            // The failure is non-fatal: the bad index is skipped and the rest still read, so the
            // result can be shorter than count.
            ADD_FAILURE() << "get_info fails for index " << i << " of " << count;
            continue;
        }
        params.push_back({info.id, info.name, info.min_value, info.max_value, info.default_value,
                          info.flags});
    }
    return params;
}

// Takes the first exact, case-sensitive match. A miss does not stop the test, so the caller
// carries on with CLAP_INVALID_ID.
clap_id paramIdByName(const host::HostedPlugin& plugin, const std::string& name) {
    for (const ParamSummary& p : reportedParams(plugin))
        if (p.name == name) return p.id;
    ADD_FAILURE() << "the plug-in reports no parameter named " << name;
    return CLAP_INVALID_ID;
}

// CLAP event structs begin with their header, so later code can read or change time and type
// through the header member whichever overload filled the union.
AnyEvent anyEvent(const clap_event_note& event) {
    AnyEvent any{};
    any.note = event;
    return any;
}
AnyEvent anyEvent(const clap_event_param_value& event) {
    AnyEvent any{};
    any.param = event;
    return any;
}
AnyEvent anyEvent(const clap_event_note_expression& event) {
    AnyEvent any{};
    any.expression = event;
    return any;
}
AnyEvent anyEvent(const clap_event_midi& event) {
    AnyEvent any{};
    any.midi = event;
    return any;
}

void Timeline::add(std::int64_t frame, const AnyEvent& event) {
    // upper_bound places a new event after those at the same frame, so equal frames keep the order
    // of adding. Add events before playing: next_ is an index, and an insertion ahead of it would
    // put an already sent event under the cursor again.
    const auto at = std::upper_bound(events_.begin(), events_.end(), frame,
                                     [](std::int64_t f, const TimedEvent& e) { return f < e.frame; });
    events_.insert(at, {frame, event});
}

void Timeline::pushBlock(std::int64_t blockStart, std::uint32_t frames, host::EventList& list) {
    // The end is exclusive: with blocks of 480, an event at frame 480 goes into the second block
    // at time 0.
    while (next_ < events_.size() && events_[next_].frame < blockStart + frames) {
        AnyEvent event = events_[next_].event;
        // An unsent event from before the block is clamped to time 0: frame 300 in a block
        // starting at 1000 gives -700, hence 0.
        event.header.time = std::uint32_t(std::max<std::int64_t>(0, events_[next_].frame - blockStart));
        if (!list.push(event.header)) ADD_FAILURE() << "the test's event list is full";
        ++next_;
    }
}

Timeline randomPerformance(const std::vector<ParamSummary>& params, std::uint32_t seed,
                           std::int64_t totalFrames, ValueChoice values) {
    // All draws come from this one generator, so adding or reordering a draw changes the
    // performance that a seed gives.
    std::mt19937 random(seed);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto frameIn = [&] { return std::int64_t(uniform(0.0, double(totalFrames))); };

    Timeline timeline;
    // Notes: phrases of a few keys held for a while, dense enough to fill all 16 voices and
    // steal some.
    const int notes = 24 + below(24);
    for (int n = 0; n < notes; ++n) {
        const std::int64_t on = frameIn();
        // The off may fall beyond totalFrames, in which case a run of that length leaves the note
        // held. When both land on one frame, the on still goes first because it is added first.
        const std::int64_t off = on + std::int64_t(uniform(0.0, double(totalFrames) / 4));
        const auto key = std::int16_t(24 + below(84));
        const auto channel = std::int16_t(below(16));
        // About a quarter of the notes go out as MIDI. Their velocity starts at 1 because a MIDI
        // note on with velocity 0 means a release.
        if (below(4) == 0) {
            timeline.add(on, anyEvent(host::midiEvent(0, std::uint8_t(0x90 | channel), std::uint8_t(key),
                                                      std::uint8_t(1 + below(127)))));
            timeline.add(off, anyEvent(host::midiEvent(0, std::uint8_t(0x80 | channel), std::uint8_t(key), 64)));
        } else {
            timeline.add(on, anyEvent(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, key, uniform(0.05, 1.0), channel, n)));
            const std::uint16_t type = below(8) == 0 ? CLAP_EVENT_NOTE_CHOKE : CLAP_EVENT_NOTE_OFF;
            timeline.add(off, anyEvent(host::noteEvent(type, 0, key, 0.5, channel, n)));
        }
    }
    // Every parameter a few times: within the range, at both bounds, and for hostile runs
    // far outside it.
    const double hostile[] = {-1e30, 1e30, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), -1.0, 1e6};
    for (const ParamSummary& p : params) {
        for (int k = 0; k < 3; ++k) {
            double value = uniform(p.minValue, p.maxValue);
            // One bound is picked at random, so a parameter meets only one of its two bounds here
            // per performance.
            if (k == 1) value = below(2) == 0 ? p.minValue : p.maxValue;
            if (k == 2 && values == ValueChoice::Hostile) value = hostile[below(int(std::size(hostile)))];
            timeline.add(frameIn(), anyEvent(host::paramValueEvent(0, p.id, value)));
        }
    }
    // Controllers and other channel messages a keyboard sends.
    for (int m = 0; m < 12; ++m) {
        // The low nibble is 0, so these all use the first MIDI channel. Random controller numbers
        // can include 120 and 123, which may cut notes short.
        const std::uint8_t statuses[] = {0xB0, 0xE0, 0xD0, 0xC0, 0xA0};
        timeline.add(frameIn(), anyEvent(host::midiEvent(0, statuses[below(5)], std::uint8_t(below(128)),
                                                         std::uint8_t(below(128)))));
    }
    return timeline;
}

float unwrittenMarker() { return std::bit_cast<float>(0x7FC0DEADu); }

std::string outputFault(const host::AudioOutput& output, std::uint32_t frames) {
    // The marker is compared as bits because a not-a-number never equals itself as a float.
    const std::uint32_t marker = std::bit_cast<std::uint32_t>(unwrittenMarker());
    auto where = [frames](std::uint32_t frame, std::uint32_t channel) {
        return " at frame " + std::to_string(frame) + " of a block of " + std::to_string(frames) +
               ", channel " + std::to_string(channel);
    };
    for (std::uint32_t c = 0; c < output.channelCount(); ++c) {
        const float* channel = output.channel(c);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float sample = channel[i];
            // This must precede the not-a-number check, which the marker would also trip, hiding
            // that the sample was never written.
            if (std::bit_cast<std::uint32_t>(sample) == marker) return "unwritten sample" + where(i, c);
            if (std::isnan(sample)) return "not-a-number" + where(i, c);
            if (std::isinf(sample)) return "infinite sample" + where(i, c);
            if (std::fpclassify(sample) == FP_SUBNORMAL) return "subnormal sample" + where(i, c);
        }
        // The guard starts at the end of this block, not of the buffer: 100 frames with 64 guard
        // frames checks samples 100 to 163.
        for (std::uint32_t i = frames; i < frames + output.guardFrames(); ++i)
            if (std::bit_cast<std::uint32_t>(channel[i]) != marker) return "written past the block" + where(i, c);
    }
    return {};
}

float peak(const host::AudioOutput& output, std::uint32_t frames) {
    float largest = 0.0f;
    // std::max keeps its first argument when the second is not a number, so such samples go
    // unnoticed here; play runs outputFault first.
    for (std::uint32_t c = 0; c < output.channelCount(); ++c)
        for (std::uint32_t i = 0; i < frames; ++i) largest = std::max(largest, std::fabs(output.channel(c)[i]));
    return largest;
}

// The plug-in is held by reference and must outlive the player.
Player::Player(const host::HostedPlugin& plugin, std::uint32_t maxFrames, std::uint32_t channels)
    : block(channels, maxFrames, kGuardFrames), plugin_(plugin) {}

std::string Player::play(Timeline& timeline, std::int64_t frames, BlockPattern pattern,
                         std::uint32_t seed) {
    std::mt19937 random(seed);
    const std::int64_t end = position + frames;
    while (position < end) {
        // randomMax wins over fixed, and neither may exceed the player's buffer length.
        std::uint32_t n = pattern.randomMax != 0
                              ? std::uniform_int_distribution<std::uint32_t>(1, pattern.randomMax)(random)
                              : pattern.fixed != 0 ? pattern.fixed : block.output.maxFrames();
        // The last block is cut to what remains: 1000 frames in blocks of 480 run as 480, 480 and
        // 40.
        n = std::uint32_t(std::min<std::int64_t>(n, end - position));
        block.in.clear();
        block.out.clear();
        timeline.pushBlock(position, n, block.in);
        block.output.fill(unwrittenMarker());
        const clap_process_status status = block.run(plugin_, n);
        // Any other status counts as a fault, sleep and tail included. An early return leaves
        // position at this block although its events have already been taken from the timeline.
        if (status != CLAP_PROCESS_CONTINUE)
            return "process returned " + std::to_string(status) + " at frame " + std::to_string(position);
        if (std::string fault = outputFault(block.output, n); !fault.empty())
            return fault + " (block at frame " + std::to_string(position) + ")";
        if (const float loudest = peak(block.output, n); loudest > outputBound)
            return "a sample of magnitude " + std::to_string(loudest) + " in the block at frame " +
                   std::to_string(position);
        if (recording) {
            left.insert(left.end(), block.output.channel(0), block.output.channel(0) + n);
            // With a single channel, right receives a copy of channel 0, so both recordings stay
            // equally long.
            const std::uint32_t r = block.output.channelCount() > 1 ? 1 : 0;
            right.insert(right.end(), block.output.channel(r), block.output.channel(r) + n);
        }
        position += n;
    }
    return {};
}

// This advances position too, so timeline events due in the meantime would arrive late, at the
// start of the next block played from that timeline.
std::string Player::play(std::int64_t frames, BlockPattern pattern) {
    Timeline empty;
    return play(empty, frames, pattern);
}

}  // namespace korvane::conformance
