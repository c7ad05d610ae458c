#pragma once

// korvane-render's command line.

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_error.h"

namespace korvane::render {

// A command line that cannot be used; main answers it with the usage hint and status 2.
class OptionsError : public host::HostError {
public:
    using host::HostError::HostError;
};

enum class SampleFormat { Float32, Pcm24 };

// One --set: a parameter id as in state files (cutoff) or a CLAP id (0x6B62F120), and the
// value as text for the plug-in's own text_to_value ("800", "800 Hz", "Saw Up", "On").
struct ParamSetting {
    std::string id;
    std::string value;
};

// Longer music is refused rather than rendered: a damaged or hostile file can say it lasts
// for years.
inline constexpr std::uint32_t kDefaultMaxSeconds = 30 * 60;
inline constexpr std::uint32_t kMaxSecondsLimit = 24 * 60 * 60;

struct RenderOptions {
    std::string outputPath;
    std::string pluginPath;  // empty: the Korvane.clap built beside the program
    std::string midiPath;    // empty: the built-in phrase
    std::string statePath;
    std::string presetName;  // a factory preset of the panel description document
    std::vector<ParamSetting> settings;  // in command-line order
    std::uint32_t sampleRate = 48000;
    std::uint32_t blockSize = 512;
    SampleFormat format = SampleFormat::Float32;
    std::uint32_t maxSeconds = kDefaultMaxSeconds;  // the longest music it renders
    bool help = false;
};

inline constexpr std::uint32_t kMinSampleRate = 8000;
inline constexpr std::uint32_t kMaxSampleRate = 768000;
inline constexpr std::uint32_t kMaxBlockSize = 16384;

// args without the program name. Throws OptionsError.
RenderOptions parseOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace korvane::render
