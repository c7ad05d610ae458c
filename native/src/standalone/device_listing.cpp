/*
 * Builds the whole device report as one string before writing it in a single call. For each audio
 * API it adds a heading, creates the backend and asks it for default ids and devices; the MIDI
 * ports come last. A factory that is unset, answers null or throws a standard exception costs only
 * its own section, not the rest of the report. The option is checked first, so a normal start
 * creates no backend here.
 */
#include "standalone/device_listing.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "standalone/audio_choices.h"

namespace korvane::standalone {
namespace {

// The separator depends on text already holding something: "44100" and "48000" give "44100,
// 48000", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::string channelsLine(const AudioDeviceInfo& device, AudioDirection direction) {
    const std::uint32_t count = channelCount(device, direction);
    std::vector<std::string> labels;
    for (std::uint32_t channel = 0; channel < count; ++channel)
        labels.push_back(channelLabel(device, direction, channel));
    // The dash appears only when labels follow it: no channels print as "inputs: 0", two channels
    // labelled A and B as "inputs: 2 - A, B".
    return fmt::format("    {}: {}{}{}\n", direction == AudioDirection::Input ? "inputs" : "outputs",
                       count, count != 0 ? " - " : "", joined(labels));
}

void listDevice(std::string& text, const AudioDeviceInfo& device, const std::string& defaultInput,
                const std::string& defaultOutput) {
    text += fmt::format("  \"{}\"\n    id: {}\n    legacy name: {}\n", device.name, device.id,
                        device.legacyName);
    text += channelsLine(device, AudioDirection::Input);
    text += channelsLine(device, AudioDirection::Output);
    std::vector<std::string> rates;
    for (const std::uint32_t rate : device.sampleRates) rates.push_back(std::to_string(rate));
    text += fmt::format("    rates: {} (now {})\n", joined(rates), device.currentRate);
    text += fmt::format("    buffer: {} to {} frames\n", device.minBufferFrames, device.maxBufferFrames);
    text += fmt::format("    clock domain: {}\n", device.clockDomain);
    std::vector<std::string> tags;
    // The tags are independent, so a device that is the default in both directions carries both
    // default tags. A device without tags gets no line at all.
    if (device.id == defaultInput) tags.emplace_back("default input");
    if (device.id == defaultOutput) tags.emplace_back("default output");
    if (device.isMicrophone) tags.emplace_back("microphone");
    if (device.isBluetooth) tags.emplace_back("bluetooth");
    if (device.isInterface) tags.emplace_back("interface");
    if (!device.rateSettable) tags.emplace_back("rate not settable");
    if (!tags.empty()) text += fmt::format("    {}\n", joined(tags));
}

std::string listing(const StandalonePlatform& platform) {
    std::string text;
    const std::vector<const AudioApiEntry*> apis = listAudioApis(platform.audioApis);
    for (std::size_t index = 0; index < apis.size(); ++index) {
        const AudioApiEntry& api = *apis[index];
        // The heading is added before the backend is created, so an API that cannot start is still
        // listed, just without devices.
        text += fmt::format("audio api {} ({}){}\n", api.id, api.name, index == 0 ? ", the default" : "");
        std::unique_ptr<AudioBackend> backend;
        try {
            // A failed creation leaves backend null, and the check after the handler then moves on
            // to the next API.
            if (api.create) backend = api.create();
        } catch (const std::exception&) {
        }
        if (!backend) continue;
        const std::string defaultInput = backend->defaultInputId();
        const std::string defaultOutput = backend->defaultOutputId();
        for (const AudioDeviceInfo& device : backend->devices())
            listDevice(text, device, defaultInput, defaultOutput);
    }
    std::unique_ptr<MidiBackend> midi;
    try {
        if (platform.createMidiBackend) midi = platform.createMidiBackend();
    } catch (const std::exception&) {
    }
    // Unlike an audio API, MIDI gets its heading only once a backend exists.
    if (midi) {
        text += fmt::format("midi api {}\n", midi->midiApiId());
        auto listPorts = [&](const char* direction, const std::vector<MidiPortInfo>& ports) {
            for (const MidiPortInfo& port : ports)
                text += fmt::format("  {} \"{}\"\n    id: {}\n    legacy name: {}\n", direction,
                                    port.name, port.id, port.legacyName);
        };
        listPorts("input", midi->inputPorts());
        listPorts("output", midi->outputPorts());
    }
    return text;
}

}  // namespace

bool hasListAudioDevicesOption(const std::vector<std::string>& arguments) {
    // Element 0 is the program's own path. The size check also keeps begin() + 1 valid when the
    // vector is empty.
    return arguments.size() >= 2 &&
           std::find(arguments.begin() + 1, arguments.end(), kListAudioDevicesOption) != arguments.end();
}

bool listAudioDevices(const std::vector<std::string>& arguments, const StandalonePlatform& platform,
                      std::FILE* output) {
    if (!hasListAudioDevicesOption(arguments)) return false;
    const std::string text = listing(platform);
    if (output != nullptr) {
        std::fwrite(text.data(), 1, text.size(), output);
        std::fflush(output);
    }
    // True means that the option was given, even when output is null and nothing was written.
    return true;
}

}  // namespace korvane::standalone
