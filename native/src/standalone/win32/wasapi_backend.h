#pragma once

// The audio backend on Windows Core Audio (WASAPI) in shared mode. One stream at a time, on
// a render endpoint, a capture endpoint or both; the endpoint that drives the stream (render
// when there is one) signals an event once per device period, and an audio thread
// registered with the multimedia scheduler as "Pro Audio" answers each signal with as many
// blocks as the device has room for. Capture that does not drive the stream waits in a FIFO
// for the render side.

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "standalone/audio_backend.h"
#include "standalone/capture_fifo.h"
#include "standalone/sample_format.h"
#include "standalone/win32/notification_client.h"
#include "win32/com_ptr.h"

namespace korvane::standalone::win32 {

class WasapiBackend final : public AudioBackend {
public:
    // Initialises COM for the calling thread (the main thread). `enumerator` is the system's
    // device enumerator when null; tests give their own.
    explicit WasapiBackend(korvane::win32::ComPtr<IMMDeviceEnumerator> enumerator = {});
    ~WasapiBackend() override;
    WasapiBackend(const WasapiBackend&) = delete;
    WasapiBackend& operator=(const WasapiBackend&) = delete;

    std::string apiId() const override { return "wasapi"; }
    std::string apiName() const override { return "WASAPI"; }

    std::vector<AudioDeviceInfo> devices() override;
    bool rescanDevices() override;
    std::string defaultInputId() override;
    std::string defaultOutputId() override;

    bool openStream(const AudioStreamConfig& config, AudioStreamResult& result,
                    std::string& error) override;
    bool startStream(AudioStreamCallback& callback, std::string& error) override;
    void stopStream() override;
    bool isStreamOpen() const override { return open_; }
    bool isStreamRunning() const override { return running_; }

    bool hasControlPanel() const override { return false; }
    bool showControlPanel() override { return false; }

private:
    enum class Flow { Render, Capture };

    // One side of the stream.
    struct Endpoint {
        std::string displayName;  // for the user's messages
        korvane::win32::ComPtr<IMMDevice> device;
        korvane::win32::ComPtr<IAudioClient> client;
        korvane::win32::ComPtr<IAudioRenderClient> renderService;
        korvane::win32::ComPtr<IAudioCaptureClient> captureService;
        HANDLE event = nullptr;  // the driving endpoint's period signal
        InterleavedLayout layout;
        std::uint32_t channelCount = 0;
        std::uint32_t bufferFrames = 0;     // the device buffer
        REFERENCE_TIME defaultPeriod = 0;   // 100-ns units
        void release();
    };

    // Where a cycle failed: the call's result and the endpoint it was made on.
    struct Failure {
        HRESULT code = S_OK;
        const Endpoint* endpoint = nullptr;
    };

    std::vector<AudioDeviceInfo> enumerateDevices();
    std::string defaultEndpointId(EDataFlow flow);

    bool openEndpoints(const AudioStreamConfig& config, AudioStreamResult& result,
                       std::string& error);
    bool activateEndpoint(const std::string& text, Flow flow, Endpoint& endpoint,
                          std::string& error);
    bool activateClient(Endpoint& endpoint, std::string& error);
    bool initialiseEndpoint(Endpoint& endpoint, std::uint32_t firstChannel,
                            std::uint32_t channelCount, std::uint32_t rate,
                            std::uint32_t& blockFrames, bool drivesStream, std::string& error);
    bool initialiseLowLatency(Endpoint& endpoint, const WAVEFORMATEX& mix,
                              std::uint32_t& blockFrames);
    void closeStream();

    void runAudioThread();
    Failure renderCycle();
    Failure captureCycle();
    HRESULT drainCapture();

    bool comInitialised_ = false;
    korvane::win32::ComPtr<IMMDeviceEnumerator> enumerator_;
    korvane::win32::ComPtr<NotificationClient> notificationClient_;  // null when notifications are off
    HANDLE stopEvent_ = nullptr;                     // manual reset

    std::vector<AudioDeviceInfo> devices_;
    bool devicesFresh_ = false;

    // The open stream. Written on the main thread while no audio thread runs.
    Endpoint render_;
    Endpoint capture_;
    bool rendering_ = false;
    bool capturing_ = false;
    std::uint32_t sampleRate_ = 0;
    std::uint32_t blockFrames_ = 0;
    std::vector<std::vector<float>> inputBuffers_;
    std::vector<std::vector<float>> outputBuffers_;
    std::vector<float*> inputChannels_;
    std::vector<float*> outputChannels_;
    CaptureFifo captureFifo_;
    AudioStreamCallback* callback_ = nullptr;
    std::atomic<bool> open_{false};
    std::atomic<bool> running_{false};
    std::thread audioThread_;
};

}  // namespace korvane::standalone::win32
