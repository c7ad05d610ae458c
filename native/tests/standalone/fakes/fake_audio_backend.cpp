/*
 * Plays an audio API for tests: its backends list devices, open streams and deliver blocks as a
 * FakeAudioWorld, edited by the test, tells them to. The world keeps the counters, the accepted
 * configurations and a pointer to the newest backend. A stream goes through openStream,
 * startStream and then runBlock, which calls the callback on the calling thread; stopStream closes
 * it, so another start needs another open. Listing uses a cached copy of the devices, while
 * opening looks at the world's current ones.
 */
#include "fake_audio_backend.h"

#include <algorithm>

namespace korvane::testing {

using standalone::AudioDeviceInfo;

standalone::AudioApiEntry FakeAudioWorld::entry() {
    // The factory holds this world's address, so the world must stay alive and in place while the
    // entry can still be called.
    return {apiId, apiName, {}, [this] { return std::make_unique<FakeAudioBackend>(*this); }};
}

void FakeAudioWorld::unplug(const std::string& id) {
    std::erase_if(devices, [&](const AudioDeviceInfo& d) { return d.id == id; });
}

void FakeAudioWorld::plugIn(const AudioDeviceInfo& device) { devices.push_back(device); }

FakeAudioBackend::FakeAudioBackend(FakeAudioWorld& world) : world_(world) {
    ++world_.created;
    world_.live = this;
}

FakeAudioBackend::~FakeAudioBackend() {
    // A newer backend may have registered itself before this one goes; its pointer must then stay.
    if (world_.live == this) world_.live = nullptr;
}

std::vector<AudioDeviceInfo> FakeAudioBackend::devices() {
    if (stale_) {
        devices_ = world_.devices;
        stale_ = false;
    }
    return devices_;
}

bool FakeAudioBackend::rescanDevices() {
    // True only for the first request since the list was last read; a second one before devices()
    // is called answers false, as does one on a new backend.
    const bool wasFresh = !stale_;
    stale_ = true;
    return wasFresh;
}

bool FakeAudioBackend::openStream(const standalone::AudioStreamConfig& config,
                                  standalone::AudioStreamResult& result, std::string& error) {
    // The old stream is closed before any check, so a failed open leaves no stream at all.
    stopStream();
    ++world_.openAttempts;
    if (world_.failOpen || world_.failNextOpens > 0) {
        // With failNextOpens at 2, two attempts fail and the third goes on to the device check.
        if (world_.failNextOpens > 0) --world_.failNextOpens;
        error = world_.openError;
        return false;
    }
    // The devices as they are now, not as last listed: an unplugged one cannot open.
    for (const auto& [id, count] : {std::pair{config.outputDeviceId, config.outputChannelCount},
                                    std::pair{config.inputDeviceId, config.inputChannelCount}}) {
        if (id.empty() || count == 0) continue;
        if (std::none_of(world_.devices.begin(), world_.devices.end(),
                         [&](const AudioDeviceInfo& d) { return d.id == id; })) {
            error = "The audio device " + id + " is not there.";
            return false;
        }
    }
    result_ = {};
    result_.sampleRate = config.sampleRate;
    // A request for 8192 frames gives 4096 and one for 256 stays 256; a forced size is not capped.
    result_.bufferFrames = world_.forcedBufferFrames != 0 ? world_.forcedBufferFrames
                                                          : std::min(config.bufferFrames, 4096u);
    result_.maxBufferFrames = result_.bufferFrames;
    result_.outputChannels = config.outputDeviceId.empty() ? 0 : config.outputChannelCount;
    result_.inputChannels = config.inputDeviceId.empty() ? 0 : config.inputChannelCount;
    // At 256 frames, a stream with both directions reports 512 frames of output latency and 256 of
    // input latency.
    result_.outputLatencyFrames = result_.outputChannels > 0 ? 2 * result_.bufferFrames : 0;
    result_.inputLatencyFrames = result_.inputChannels > 0 ? result_.bufferFrames : 0;
    result = result_;
    world_.opened.push_back(config);
    open_ = true;
    return true;
}

bool FakeAudioBackend::startStream(standalone::AudioStreamCallback& callback, std::string& error) {
    if (!open_) {
        error = "No audio stream is open.";
        return false;
    }
    if (world_.failStart) {
        error = world_.startError;
        // A failed start closes the stream too, so a retry has to begin with openStream.
        stopStream();
        return false;
    }
    callback_ = &callback;
    running_ = true;
    return true;
}

void FakeAudioBackend::stopStream() {
    running_ = false;
    open_ = false;
    callback_ = nullptr;
}

void FakeAudioBackend::runBlock(float inputValue) { runBlock(result_.bufferFrames, inputValue); }

void FakeAudioBackend::runBlock(std::uint32_t frames, float inputValue) {
    if (!running_) return;
    inputs_.assign(result_.inputChannels, std::vector<float>(frames, inputValue));
    // Samples the callback does not write keep -99, which tells them apart from silence.
    outputs_.assign(result_.outputChannels, std::vector<float>(frames, -99.0f));
    std::vector<const float*> in;
    std::vector<float*> out;
    // The pointers are collected after both assigns, which may move the sample storage.
    for (auto& channel : inputs_) in.push_back(channel.data());
    for (auto& channel : outputs_) out.push_back(channel.data());
    callback_->processAudio(in.empty() ? nullptr : in.data(), std::uint32_t(in.size()),
                            out.empty() ? nullptr : out.data(), std::uint32_t(out.size()), frames);
}

void FakeAudioBackend::failStream(const std::string& message) {
    // Cleared before the event, so a handler already sees a stopped stream; it still counts as
    // open until stopStream.
    running_ = false;
    raiseEvent(standalone::AudioBackendEvent::StreamError, message);
}

AudioDeviceInfo outputDevice(const std::string& id, const std::string& name, std::uint32_t channels) {
    AudioDeviceInfo device;
    device.id = id;
    device.name = device.legacyName = name;
    device.outputChannels = channels;
    device.sampleRates = {44100, 48000, 96000};
    device.currentRate = 48000;
    device.minBufferFrames = 16;
    device.maxBufferFrames = 4096;
    return device;
}

AudioDeviceInfo inputDevice(const std::string& id, const std::string& name, std::uint32_t channels) {
    AudioDeviceInfo device = outputDevice(id, name, 0);
    device.inputChannels = channels;
    return device;
}

}  // namespace korvane::testing
