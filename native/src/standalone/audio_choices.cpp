/*
 * Turns what a device reports about itself into the entries a user can pick and the values a
 * stream is opened with. The channel functions build on one another: labels come from the device
 * or are made up, they are merged into entries of one or two channels, and a saved 1-based number
 * is then matched against those entries. The rate and buffer functions narrow what the devices
 * list. No state is kept, so results depend on the arguments alone.
 */
#include "standalone/audio_choices.h"

#include <algorithm>
#include <limits>

namespace korvane::standalone {
namespace {

// The part up to and including the last space, or nothing when there is no space.
std::string_view leadingWords(std::string_view label) {
    const std::size_t space = label.rfind(' ');
    return space == std::string_view::npos ? std::string_view{} : label.substr(0, space + 1);
}

bool lists(const AudioDeviceInfo& device, std::uint32_t rate) {
    return std::find(device.sampleRates.begin(), device.sampleRates.end(), rate) !=
           device.sampleRates.end();
}

}  // namespace

std::uint32_t channelCount(const AudioDeviceInfo& device, AudioDirection direction) {
    return direction == AudioDirection::Input ? device.inputChannels : device.outputChannels;
}

std::string channelLabel(const AudioDeviceInfo& device, AudioDirection direction,
                         std::uint32_t channel) {
    const std::vector<std::string>& names = direction == AudioDirection::Input
                                                ? device.inputChannelNames
                                                : device.outputChannelNames;
    // The name list may be shorter than the channel count, so the index is checked first. A
    // missing or empty name for input channel 2 gives "Input 3".
    if (channel < names.size() && !names[channel].empty()) return names[channel];
    return (direction == AudioDirection::Input ? "Input " : "Output ") + std::to_string(channel + 1);
}

std::vector<ChannelChoice> channelChoices(const AudioDeviceInfo& device, AudioDirection direction,
                                          bool single) {
    const std::uint32_t channels = channelCount(device, direction);
    std::vector<ChannelChoice> choices;
    for (std::uint32_t first = 0; first < channels;) {
        const std::string label = channelLabel(device, direction, first);
        // An odd last channel has no partner: with 3 channels the entries start at 0 and 2, and
        // the second has a count of 1.
        if (single || first + 1 == channels) {
            choices.push_back({first, 1, label});
            first += 1;
            continue;
        }
        std::string second = channelLabel(device, direction, first + 1);
        const std::string_view words = leadingWords(second);
        if (!words.empty() && leadingWords(label) == words) second.erase(0, words.size());
        choices.push_back({first, 2, label + " + " + second});
        first += 2;
    }
    return choices;
}

// The result points into `choices`, so it is valid only while that vector lives unchanged.
const ChannelChoice* chooseChannels(const std::vector<ChannelChoice>& choices,
                                    std::int32_t savedFirstChannel) {
    // Widening to 64 bits keeps the + 1 from wrapping. With pairs 0-1 and 2-3, a saved 3 finds the
    // second pair, while a saved 2 matches nothing and gets the first.
    for (const ChannelChoice& choice : choices)
        if (std::int64_t(choice.firstChannel) + 1 == savedFirstChannel) return &choice;
    return choices.empty() ? nullptr : &choices.front();
}

std::uint32_t chooseSampleRate(const AudioDeviceInfo& device, std::int32_t wantedRate) {
    if (!device.rateSettable && device.currentRate != 0) return device.currentRate;
    if (wantedRate > 0 && lists(device, std::uint32_t(wantedRate))) return std::uint32_t(wantedRate);
    if (device.currentRate != 0) return device.currentRate;
    // Stays 0 when every listed rate is above the limit: 88200 and 96000 give 88200, the first
    // listed.
    std::uint32_t best = 0;
    for (const std::uint32_t rate : device.sampleRates)
        if (rate <= 48000) best = std::max(best, rate);
    if (best != 0) return best;
    return device.sampleRates.empty() ? 0 : device.sampleRates.front();
}

std::vector<std::uint32_t> bufferSizeChoices(const std::vector<const AudioDeviceInfo*>& devices) {
    // Each device can only narrow this range: minimums 64 and 16 with maximums 256 and 0 leave 64,
    // 128 and 256. Ranges that don't overlap give an empty list.
    std::uint32_t lowest = 0;
    std::uint32_t highest = std::numeric_limits<std::uint32_t>::max();
    for (const AudioDeviceInfo* device : devices) {
        if (device == nullptr) continue;
        lowest = std::max(lowest, device->minBufferFrames);
        if (device->maxBufferFrames != 0) highest = std::min(highest, device->maxBufferFrames);
    }
    std::vector<std::uint32_t> sizes;
    for (const std::uint32_t size : kBufferSizeChoices)
        if (size >= lowest && size <= highest) sizes.push_back(size);
    return sizes;
}

std::vector<std::uint32_t> sampleRateChoices(const AudioDeviceInfo* first,
                                             const AudioDeviceInfo* second) {
    if (first == nullptr) return second == nullptr ? std::vector<std::uint32_t>{} : second->sampleRates;
    if (second == nullptr) return first->sampleRates;
    std::vector<std::uint32_t> rates;
    for (const std::uint32_t rate : first->sampleRates)
        if (lists(*second, rate)) rates.push_back(rate);
    return rates;
}

}  // namespace korvane::standalone
