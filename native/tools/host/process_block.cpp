/*
 * Builds the clap_process structure for one block from buffers, event lists and transport, and
 * hands it to a HostedPlugin. AudioOutput owns the samples and the pointer table that CLAP reads,
 * while ProcessBlock keeps the running sample clock between calls.
 */
#include "host/process_block.h"

#include <algorithm>

#include "host/host_error.h"

namespace korvane::host {

AudioOutput::AudioOutput(std::uint32_t channelCount, std::uint32_t maxFrames,
                         std::uint32_t guardFrames)
    : maxFrames_(maxFrames),
      guardFrames_(guardFrames),
      samples_(std::size_t(channelCount) * (maxFrames + guardFrames)),
      pointers_(channelCount),
      buffer_{} {
    // Channels lie one after another, each with its guard: for maxFrames 512 and guardFrames 16,
    // channel 1 starts at sample 528. The vectors are not resized later, so these pointers stay
    // good.
    for (std::uint32_t c = 0; c < channelCount; ++c)
        pointers_[c] = samples_.data() + std::size_t(c) * (maxFrames + guardFrames);
    buffer_.data32 = pointers_.data();
    buffer_.data64 = nullptr;
    buffer_.channel_count = channelCount;
    buffer_.latency = 0;
    buffer_.constant_mask = 0;
}

void AudioOutput::fill(float value) { std::fill(samples_.begin(), samples_.end(), value); }

ProcessBlock::ProcessBlock(std::uint32_t channelCount, std::uint32_t maxFrames,
                           std::uint32_t guardFrames)
    : output(channelCount, maxFrames, guardFrames) {}

clap_process_status ProcessBlock::run(const HostedPlugin& plugin, std::uint32_t frames) {
    if (frames > output.maxFrames()) throw HostError("block longer than the output buffers");
    // In place, input and output are the same buffer structure; otherwise the input is null with a
    // port count of 0.
    const clap_process process{steadyTime_,
                               frames,
                               hasTransport ? &transport : nullptr,
                               inPlace ? output.buffer() : nullptr,
                               output.buffer(),
                               inPlace ? 1u : 0u,
                               1,
                               in.input(),
                               out.output()};
    // The process structure already holds the old time, so the first block starts at 0 and, after
    // 64 frames, the next at 64.
    steadyTime_ += frames;
    return plugin.process(process);
}

clap_event_transport tempoTransport(double beatsPerMinute) {
    clap_event_transport transport{};
    transport.header = {sizeof(clap_event_transport), 0, CLAP_CORE_EVENT_SPACE_ID,
                        CLAP_EVENT_TRANSPORT, 0};
    // The flags tell the plug-in which fields to believe; the position and time signature stay
    // zero and are not announced.
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = beatsPerMinute;
    return transport;
}

}  // namespace korvane::host
