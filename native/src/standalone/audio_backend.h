#pragma once

// How the standalone host talks to one audio API: list its devices, open one stream on an
// output device, an input device or both, and run that stream on a thread of the backend's
// own that calls the host's AudioStreamCallback once per block with per-channel float
// buffers. Every operation is called on the main thread; only the callback and the event
// handler are reached from other threads.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::standalone {

// One endpoint as the API reports it. A render endpoint and a capture endpoint of the same
// hardware are two entries.
struct AudioDeviceInfo {
    std::string id;          // the API's own id, what the settings file stores
    std::string name;        // shown to the user
    std::string legacyName;  // an older name the settings may still hold
    std::uint32_t inputChannels = 0;
    std::uint32_t outputChannels = 0;
    // The device's own channel labels; empty when it has none (the host then says "Input 1"...).
    std::vector<std::string> inputChannelNames;
    std::vector<std::string> outputChannelNames;
    std::vector<std::uint32_t> sampleRates;  // Hz, ascending
    std::uint32_t currentRate = 0;           // Hz, 0 when unknown
    bool rateSettable = true;
    std::uint32_t minBufferFrames = 0;
    std::uint32_t maxBufferFrames = 0;  // 0 when the device reports no maximum
    bool isDefaultInput = false;
    bool isDefaultOutput = false;
    bool isMicrophone = false;
    bool isBluetooth = false;
    bool isInterface = false;
    std::uint32_t clockDomain = 0;
};

// What the host asks openStream for. A direction with an empty id or a channel count of 0 is
// not used.
struct AudioStreamConfig {
    std::string inputDeviceId;
    std::string outputDeviceId;
    std::uint32_t inputFirstChannel = 0;  // 0-based
    std::uint32_t inputChannelCount = 0;
    std::uint32_t outputFirstChannel = 0;  // 0-based
    std::uint32_t outputChannelCount = 0;
    std::uint32_t sampleRate = 0;    // Hz; 0 = the device's rate
    std::uint32_t bufferFrames = 0;  // 0 = the device's period
};

// What openStream opened.
struct AudioStreamResult {
    std::uint32_t sampleRate = 0;  // Hz
    std::uint32_t bufferFrames = 0;
    std::uint32_t maxBufferFrames = 0;  // the longest block the callback will see
    std::uint32_t inputChannels = 0;
    std::uint32_t outputChannels = 0;
    std::uint32_t inputLatencyFrames = 0;
    std::uint32_t outputLatencyFrames = 0;
};

enum class AudioBackendEvent : std::int32_t {
    StreamError = 0,          // the running stream stopped; the message is the user's text
    DeviceFormatChanged = 1,  // the device now runs at another format
    StreamStopped = 2,        // the stream ended on its own
    DevicesChanged = 3,       // endpoints came, went or changed; the message is empty
};

// Called on the audio thread or on system notification threads: it must only record what
// happened (atomic flags, a message under a lock) and return.
using AudioBackendEventHandler =
    std::function<void(AudioBackendEvent event, const std::string& message)>;

// What a backend's audio thread calls once per block. Either array may be null (no input,
// no output); each holds one pointer per channel, each channel `frames` floats long. The
// backends never pass more than 65,535 frames. Runs on the audio thread: it allocates
// nothing, locks nothing and makes no system call.
class AudioStreamCallback {
public:
    virtual ~AudioStreamCallback() = default;
    virtual void processAudio(const float* const* inputs, std::uint32_t inputCount,
                              float* const* outputs, std::uint32_t outputCount,
                              std::uint32_t frames) = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual std::string apiId() const = 0;    // e.g. "wasapi"
    virtual std::string apiName() const = 0;  // e.g. "WASAPI"

    // The device list, built on first use and again after rescanDevices.
    virtual std::vector<AudioDeviceInfo> devices() = 0;
    // Marks the list stale; answers whether it was fresh.
    virtual bool rescanDevices() = 0;
    // Empty when there is no default device or it cannot be read.
    virtual std::string defaultInputId() = 0;
    virtual std::string defaultOutputId() = 0;

    // Opens a stream (stopping any open one first). On failure answers false with a text for
    // the user in `error` and leaves the backend closed.
    virtual bool openStream(const AudioStreamConfig& config, AudioStreamResult& result,
                            std::string& error) = 0;
    // Starts calling `callback` on the backend's audio thread; true at once when it already
    // runs. On failure answers false with a text in `error` and closes the stream.
    virtual bool startStream(AudioStreamCallback& callback, std::string& error) = 0;
    // Stops the audio thread (when it runs) and closes the stream.
    virtual void stopStream() = 0;
    virtual bool isStreamOpen() const = 0;
    virtual bool isStreamRunning() const = 0;

    virtual bool hasControlPanel() const = 0;
    virtual bool showControlPanel() = 0;

    // Set by the host; the backend raises its events through it. Safe to set while the
    // backend's threads may raise events.
    void setEventHandler(AudioBackendEventHandler handler) {
        const std::lock_guard lock(eventHandlerLock_);
        eventHandler_ = std::move(handler);
    }

protected:
    // For the backend's threads. Not for the audio thread's per-block path: it takes a lock.
    void raiseEvent(AudioBackendEvent event, const std::string& message) const {
        const std::lock_guard lock(eventHandlerLock_);
        if (eventHandler_) eventHandler_(event, message);
    }

private:
    mutable std::mutex eventHandlerLock_;
    AudioBackendEventHandler eventHandler_;
};

}  // namespace korvane::standalone
