#pragma once

// What one process call needs: output buffers, the input and output event lists and the
// transport, with the steady time advancing block by block. Each output channel may be
// followed by guard samples, so that a caller can see writes past the block's end.

#include <cstdint>
#include <vector>

#include "clap/audio-buffer.h"
#include "clap/process.h"
#include "host/event_list.h"
#include "host/hosted_plugin.h"

namespace korvane::host {

class AudioOutput {
public:
    AudioOutput(std::uint32_t channelCount, std::uint32_t maxFrames, std::uint32_t guardFrames);
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    clap_audio_buffer* buffer() { return &buffer_; }
    std::uint32_t channelCount() const { return buffer_.channel_count; }
    std::uint32_t maxFrames() const { return maxFrames_; }
    std::uint32_t guardFrames() const { return guardFrames_; }
    // maxFrames samples followed by guardFrames guard samples.
    float* channel(std::uint32_t index) { return pointers_[index]; }
    const float* channel(std::uint32_t index) const { return pointers_[index]; }
    // Writes value into every sample of every channel, guard samples included.
    void fill(float value);

private:
    std::uint32_t maxFrames_;
    std::uint32_t guardFrames_;
    std::vector<float> samples_;
    std::vector<float*> pointers_;
    clap_audio_buffer buffer_;
};

class ProcessBlock {
public:
    ProcessBlock(std::uint32_t channelCount, std::uint32_t maxFrames, std::uint32_t guardFrames = 0);

    AudioOutput output;
    EventList in;
    EventList out;
    clap_event_transport transport{};
    bool hasTransport = false;
    // Processing in place: the call also carries an input port whose buffers are the output
    // buffers, holding whatever they held before the call.
    bool inPlace = false;

    // One process call of frames frames (at most the output's maxFrames); advances the
    // steady time. The event lists are left as they are.
    clap_process_status run(const HostedPlugin& plugin, std::uint32_t frames);
    std::int64_t steadyTime() const { return steadyTime_; }

private:
    std::int64_t steadyTime_ = 0;
};

// A playing transport that reports only its tempo.
clap_event_transport tempoTransport(double beatsPerMinute);

}  // namespace korvane::host
