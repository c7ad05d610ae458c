#pragma once

// Playing a Score through an initialised plug-in, block by block as a workstation's audio
// thread does: notes as CLAP note events, other channel messages as MIDI events, each at its
// frame inside the block, and a transport with the score's tempo. After the music ends the
// render goes on until the sound has died away.

#include <cstdint>
#include <functional>

#include "host/hosted_plugin.h"
#include "render/score.h"

namespace korvane::render {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void write(const float* left, const float* right, std::uint32_t frames) = 0;
};

struct RenderSettings {
    std::uint32_t sampleRate = 48000;
    std::uint32_t blockSize = 512;
};

struct RenderResult {
    std::uint64_t frames = 0;
    float peak = 0.0f;              // largest absolute finite sample
    std::uint64_t nonFinite = 0;    // samples that were not-a-number or infinite
    double processSeconds = 0.0;    // wall time spent inside the plug-in's process calls
};

// The tail ends after half a second below this level (about -90 dBFS), or 20 s after the
// music at the latest (an echo with much feedback).
inline constexpr float kQuietLevel = 3e-5f;
inline constexpr double kQuietSeconds = 0.5;
inline constexpr double kMaxTailSeconds = 20.0;

// Activates the plug-in, plays, and deactivates it again. progress, when set, is told the
// fraction of the music played after each block. Throws host::HostError when the plug-in
// refuses to activate or to process.
RenderResult renderScore(host::HostedPlugin& plugin, const Score& score,
                         const RenderSettings& settings, AudioSink& sink,
                         const std::function<void(double)>& progress = {});

}  // namespace korvane::render
