/*
 * Renders a score offline by running the plug-in over consecutive blocks of equal size. Each pass
 * fills the block's input events and transport, runs the plug-in, measures the output for the peak
 * and for silence, and then passes it to the sink. The frame position start ties these together:
 * it places events, selects the tempo and decides when the music and its tail are over.
 */
#include "render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/host_error.h"
#include "host/process_block.h"

namespace korvane::render {
namespace {

bool pushMessage(host::EventList& list, std::uint32_t time, const std::array<std::uint8_t, 3>& midi) {
    const int status = midi[0] & 0xF0;
    const auto channel = std::int16_t(midi[0] & 0x0F);
    const auto key = std::int16_t(midi[1] & 0x7F);
    const double velocity = (midi[2] & 0x7F) / 127.0;
    // By MIDI convention a note-on with velocity 0 is a note-off, so it falls through to the next
    // test. Bytes 93 3C 40 (hex) give a note-on for channel 3, key 60, velocity 64/127.
    if (status == 0x90 && midi[2] != 0)
        return list.push(host::noteEvent(CLAP_EVENT_NOTE_ON, time, key, velocity, channel));
    if (status == 0x80 || status == 0x90)
        return list.push(host::noteEvent(CLAP_EVENT_NOTE_OFF, time, key, velocity, channel));
    return list.push(host::midiEvent(time, midi[0], midi[1], midi[2]));
}

}  // namespace

RenderResult renderScore(host::HostedPlugin& plugin, const Score& score,
                         const RenderSettings& settings, AudioSink& sink,
                         const std::function<void(double)>& progress) {
    const double rate = settings.sampleRate;
    if (!plugin.activate(rate, 1, settings.blockSize))
        throw host::HostError("the plug-in refused to activate at " + std::to_string(settings.sampleRate) + " Hz");
    if (!plugin.startProcessing()) throw host::HostError("the plug-in refused to start processing");

    // Rounds to the nearest frame and lifts negative times to 0; at 48000 Hz, 0.5 s is frame
    // 24000.
    auto frameOf = [rate](double seconds) { return std::max<std::int64_t>(0, std::llround(seconds * rate)); };
    const std::int64_t musicEnd = frameOf(score.lengthSeconds);
    const std::int64_t renderLimit = musicEnd + std::int64_t(kMaxTailSeconds * rate);
    const std::int64_t quietNeeded = std::int64_t(kQuietSeconds * rate);

    host::ProcessBlock block(2, settings.blockSize);
    block.hasTransport = true;
    RenderResult result;
    // Index of the first event not yet delivered, moved on only after a successful push. With
    // 512-frame blocks an event at frame 1000 gets offset 488 in the second block; one carried
    // over from an earlier block gets offset 0.
    std::size_t next = 0;
    std::int64_t quietFrames = 0;
    std::int64_t start = 0;
    // Blocks are never shortened, so the result can run past the music's end: 1000 frames of music
    // take at least two 512-frame blocks. The tail limit does not cut off undelivered events.
    while (start < musicEnd || next < score.events.size() ||
           (quietFrames < quietNeeded && start < renderLimit)) {
        const std::uint32_t frames = settings.blockSize;
        block.in.clear();
        block.out.clear();
        // One tempo holds for the whole block, taken at its first frame; a change inside the block
        // shows from the next one.
        block.transport = host::tempoTransport(score.tempoAt(start / rate));
        // Events that do not fit this block's list go into the next one.
        while (next < score.events.size() && frameOf(score.events[next].seconds) < start + frames &&
               pushMessage(block.in,
                           std::uint32_t(std::max<std::int64_t>(0, frameOf(score.events[next].seconds) - start)),
                           score.events[next].midi))
            ++next;

        const auto before = std::chrono::steady_clock::now();
        const clap_process_status status = block.run(plugin, frames);
        result.processSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        if (status == CLAP_PROCESS_ERROR) throw host::HostError("the plug-in failed to process a block");

        const float* left = block.output.channel(0);
        const float* right = block.output.channel(1);
        float blockPeak = 0.0f;
        for (const float* channel : {left, right}) {
            for (std::uint32_t i = 0; i < frames; ++i) {
                // Non-finite samples are counted but kept out of the peak, since one infinity
                // would fix it for the whole render.
                if (std::isfinite(channel[i])) blockPeak = std::max(blockPeak, std::fabs(channel[i]));
                else ++result.nonFinite;
            }
        }
        result.peak = std::max(result.peak, blockPeak);
        // Silence must be unbroken: a single block above the level restarts the count.
        quietFrames = blockPeak <= kQuietLevel ? quietFrames + frames : 0;
        sink.write(left, right, frames);
        start += frames;
        result.frames += frames;
        // Stays at 1.0 during the tail; a score of zero length reports nothing, which avoids
        // dividing by zero.
        if (progress && musicEnd > 0) progress(std::min(1.0, double(start) / double(musicEnd)));
    }
    plugin.stopProcessing();
    plugin.deactivate();
    return result;
}

}  // namespace korvane::render
