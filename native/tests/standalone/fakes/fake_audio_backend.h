#pragma once

// An audio API the test controls: its devices (which can be plugged and unplugged), the
// streams it opens, and the audio thread, which here is the test calling runBlock. The world
// outlives the backends the host creates and destroys.

#include <string>
#include <vector>

#include "standalone/audio_api_registry.h"

namespace korvane::testing {

class FakeAudioBackend;

struct FakeAudioWorld {
    std::string apiId = "fake";
    std::string apiName = "Fake Audio";
    std::vector<standalone::AudioDeviceInfo> devices;  // what a rescan finds
    std::string defaultInputId;
    std::string defaultOutputId;

    // Failures: a text for openStream or startStream to fail with.
    std::string openError;
    bool failOpen = false;
    int failNextOpens = 0;  // that many opens fail, then they succeed again
    std::string startError;
    bool failStart = false;
    // A stream may open only at rates the device lists (0 = the device's current rate).
    // openStream answers this block size instead of the requested one when non-zero.
    std::uint32_t forcedBufferFrames = 0;

    // What happened.
    std::vector<standalone::AudioStreamConfig> opened;  // every successful openStream
    int openAttempts = 0;
    int created = 0;
    FakeAudioBackend* live = nullptr;  // the backend that exists now, if any

    // The registry entry for this world.
    standalone::AudioApiEntry entry();

    void unplug(const std::string& id);
    void plugIn(const standalone::AudioDeviceInfo& device);
};

class FakeAudioBackend final : public standalone::AudioBackend {
public:
    explicit FakeAudioBackend(FakeAudioWorld& world);
    ~FakeAudioBackend() override;

    std::string apiId() const override { return world_.apiId; }
    std::string apiName() const override { return world_.apiName; }
    std::vector<standalone::AudioDeviceInfo> devices() override;
    bool rescanDevices() override;
    std::string defaultInputId() override { return world_.defaultInputId; }
    std::string defaultOutputId() override { return world_.defaultOutputId; }
    bool openStream(const standalone::AudioStreamConfig& config,
                    standalone::AudioStreamResult& result, std::string& error) override;
    bool startStream(standalone::AudioStreamCallback& callback, std::string& error) override;
    void stopStream() override;
    bool isStreamOpen() const override { return open_; }
    bool isStreamRunning() const override { return running_; }
    bool hasControlPanel() const override { return false; }
    bool showControlPanel() override { return false; }

    // One device period: the callback with the stream's channels. The input channels carry
    // `inputValue` in every sample. Nothing when the stream is not running.
    void runBlock(float inputValue = 0.0f);
    void runBlock(std::uint32_t frames, float inputValue);
    // The output of the last block, per channel.
    const std::vector<std::vector<float>>& output() const { return outputs_; }

    // The running stream fails on its audio thread.
    void failStream(const std::string& message);
    void raise(standalone::AudioBackendEvent event, const std::string& message = {}) {
        raiseEvent(event, message);
    }

    const standalone::AudioStreamResult& result() const { return result_; }

private:
    FakeAudioWorld& world_;
    std::vector<standalone::AudioDeviceInfo> devices_;
    bool stale_ = true;
    bool open_ = false;
    bool running_ = false;
    standalone::AudioStreamCallback* callback_ = nullptr;
    standalone::AudioStreamResult result_;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
};

// A device with the usual defaults of a stereo output or a capture endpoint.
standalone::AudioDeviceInfo outputDevice(const std::string& id, const std::string& name,
                                         std::uint32_t channels = 2);
standalone::AudioDeviceInfo inputDevice(const std::string& id, const std::string& name,
                                        std::uint32_t channels = 2);

}  // namespace korvane::testing
