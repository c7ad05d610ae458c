#pragma once

// The choices the host offers for a device pair: channel entries, sample rates and buffer
// sizes, and the rate a device is opened at.

#include <cstdint>
#include <string>
#include <vector>

#include "standalone/audio_backend.h"

namespace korvane::standalone {

enum class AudioDirection { Input, Output };

// One choice of channels: a single channel or a pair.
struct ChannelChoice {
    std::uint32_t firstChannel = 0;  // 0-based
    std::uint32_t count = 1;         // 1 or 2
    std::string label;
    bool operator==(const ChannelChoice&) const = default;
};

std::uint32_t channelCount(const AudioDeviceInfo& device, AudioDirection direction);

// The device's own name for a channel, else "Input n" or "Output n" (1-based).
std::string channelLabel(const AudioDeviceInfo& device, AudioDirection direction,
                         std::uint32_t channel);

// Pairs (0-1, 2-3, ..., an odd last channel alone), or every channel alone when `single`
// (inputs feeding a mono port). A pair's label joins the two labels with " + ", and drops the
// second label's words up to its last space when the first has the same ("Output 1 + 2").
std::vector<ChannelChoice> channelChoices(const AudioDeviceInfo& device, AudioDirection direction,
                                          bool single);

// The entry whose first channel + 1 equals `savedFirstChannel` (1-based, 0 = none saved), else
// the first entry; nothing for a device without channels in that direction.
const ChannelChoice* chooseChannels(const std::vector<ChannelChoice>& choices,
                                    std::int32_t savedFirstChannel);

// The rate to open `device` at for a wanted rate (0 = none): a rate the device cannot change,
// else the wanted one when listed, else its current rate, else the largest listed rate up to
// 48,000 Hz, else the first listed; 0 when it lists none.
std::uint32_t chooseSampleRate(const AudioDeviceInfo& device, std::int32_t wantedRate);

inline constexpr std::uint32_t kBufferSizeChoices[] = {32, 64, 128, 256, 512};

// The sizes of kBufferSizeChoices within every given device's range (a device without a
// maximum limits only from below). Null entries are skipped.
std::vector<std::uint32_t> bufferSizeChoices(const std::vector<const AudioDeviceInfo*>& devices);

// The rates of `first` that `second` lists too, in `first`'s order; all of `first`'s when
// there is no second device, and all of `second`'s when there is no first.
std::vector<std::uint32_t> sampleRateChoices(const AudioDeviceInfo* first,
                                             const AudioDeviceInfo* second);

}  // namespace korvane::standalone
