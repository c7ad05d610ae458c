/*
 * Lists the WASAPI endpoints and runs one shared-mode stream with a render side, a capture side or
 * both. Opening goes from device to client to initialised format and buffers, and only then can
 * startStream launch the audio thread, which works on the endpoints, channel pointers and FIFO
 * prepared here. When both sides are open, the render side drives: its event wakes the thread and
 * its block size applies to both. Stopping also closes, so a stopped stream must be opened again
 * before it can start. Most failures are returned as false with a text for the user.
 */
#include "standalone/win32/wasapi_backend.h"

#include <mmreg.h>

#include <algorithm>

#include "standalone/named_lookup.h"
#include "standalone/shared_mode_timing.h"
#include "standalone/win32/endpoint_properties.h"
#include "standalone/win32/wasapi_errors.h"
#include "win32/co_task_memory.h"
#include "win32/com_ptr.h"
#include "win32/utf16.h"

namespace korvane::standalone::win32 {

using korvane::win32::ComPtr;
using korvane::win32::CoTaskMemory;
using korvane::win32::toUtf16;

namespace {

// The shortest block offered for an endpoint; the longest is the longest a stream runs with.
constexpr std::uint32_t kMinBufferFrames = 16;

}  // namespace

// The services go before the client they came from, and the event is closed once the client is let
// go. The final assignment puts every field back to its default, so a second release finds nothing
// to close.
void WasapiBackend::Endpoint::release() {
    renderService.reset();
    captureService.reset();
    client.reset();
    device.reset();
    if (event != nullptr) CloseHandle(event);
    *this = Endpoint{};
}

WasapiBackend::WasapiBackend(ComPtr<IMMDeviceEnumerator> enumerator)
    : enumerator_(std::move(enumerator)) {
    // This fails when the thread already has another COM mode. Only a success is remembered,
    // because only a success may be balanced by CoUninitialize.
    comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (!enumerator_)
        CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                         __uuidof(IMMDeviceEnumerator), enumerator_.putVoid());
    // Manual reset: once set, it stays signalled until startStream resets it.
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (enumerator_) {
        // Windows calls the client on threads of its own, so DevicesChanged is raised from there
        // and not from the thread that built the backend.
        notificationClient_ = ComPtr<NotificationClient>::attach(
            new NotificationClient([this] { raiseEvent(AudioBackendEvent::DevicesChanged, {}); }));
        if (FAILED(enumerator_->RegisterEndpointNotificationCallback(notificationClient_.get())))
            notificationClient_.reset();
    }
}

// The order matters: the audio thread ends first, then notifications that would call into this
// object are cut off, and the COM pointers are released before COM is uninitialised.
WasapiBackend::~WasapiBackend() {
    stopStream();
    if (notificationClient_) {
        enumerator_->UnregisterEndpointNotificationCallback(notificationClient_.get());
        notificationClient_->detach();
        notificationClient_.reset();
    }
    enumerator_.reset();
    if (stopEvent_ != nullptr) CloseHandle(stopEvent_);
    if (comInitialised_) CoUninitialize();
}

std::vector<AudioDeviceInfo> WasapiBackend::devices() {
    if (!devicesFresh_) {
        devices_ = enumerateDevices();
        devicesFresh_ = true;
    }
    return devices_;
}

// Only marks the cached list stale; the next devices() call enumerates. The answer is true when a
// list was fresh until now, so a second call in a row returns false.
bool WasapiBackend::rescanDevices() { return std::exchange(devicesFresh_, false); }

std::string WasapiBackend::defaultInputId() { return defaultEndpointId(eCapture); }
std::string WasapiBackend::defaultOutputId() { return defaultEndpointId(eRender); }

std::string WasapiBackend::defaultEndpointId(EDataFlow flow) {
    if (!enumerator_) return {};
    ComPtr<IMMDevice> device;
    if (FAILED(enumerator_->GetDefaultAudioEndpoint(flow, eConsole, device.put())) || !device)
        return {};
    return endpointId(*device.get());
}

// Queries each active endpoint for its identity and mix format. One that fails any step is left
// out without an error, so the list can be shorter than the system's count.
std::vector<AudioDeviceInfo> WasapiBackend::enumerateDevices() {
    std::vector<AudioDeviceInfo> found;
    if (!enumerator_) return found;
    const std::string defaultOutput = defaultOutputId();
    const std::string defaultInput = defaultInputId();
    for (const EDataFlow flow : {eRender, eCapture}) {
        ComPtr<IMMDeviceCollection> collection;
        if (FAILED(enumerator_->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, collection.put())) ||
            !collection)
            continue;
        UINT count = 0;
        if (FAILED(collection->GetCount(&count))) continue;
        for (UINT i = 0; i < count; ++i) {
            ComPtr<IMMDevice> device;
            if (FAILED(collection->Item(i, device.put())) || !device) continue;
            AudioDeviceInfo info;
            info.id = endpointId(*device.get());
            info.name = endpointFriendlyName(*device.get());
            if (info.id.empty() || info.name.empty()) continue;
            info.legacyName = info.name;
            ComPtr<IAudioClient> client;
            if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                        client.putVoid())) ||
                !client)
                continue;
            // Shared mode mixes in this format, so its channel count and rate are those the
            // endpoint offers at present.
            const CoTaskMemory<WAVEFORMATEX> mix = mixFormat(*client.get());
            if (!mix) continue;
            (flow == eRender ? info.outputChannels : info.inputChannels) = mix->nChannels;
            info.currentRate = mix->nSamplesPerSec;
            info.sampleRates = endpointSampleRates(info.currentRate);
            info.rateSettable = true;
            info.minBufferFrames = kMinBufferFrames;
            info.maxBufferFrames = kMaxBlockFrames;
            info.isDefaultOutput = info.id == defaultOutput;
            info.isDefaultInput = info.id == defaultInput;
            info.isMicrophone = flow == eCapture && isMicrophoneEndpoint(*device.get());
            info.isBluetooth = isBluetoothEndpoint(*device.get());
            found.push_back(std::move(info));
        }
    }
    return found;
}

// Any earlier stream is closed first, even if this open then fails. The two direction flags are
// set before openEndpoints, which reads them, and closeStream clears them again after a failure.
bool WasapiBackend::openStream(const AudioStreamConfig& config, AudioStreamResult& result,
                               std::string& error) {
    stopStream();
    if (!enumerator_) {
        error = "Windows audio (WASAPI) is not available.";
        return false;
    }
    rendering_ = !config.outputDeviceId.empty() && config.outputChannelCount > 0;
    capturing_ = !config.inputDeviceId.empty() && config.inputChannelCount > 0;
    if (!rendering_ && !capturing_) {
        error = "No audio device was chosen.";
        return false;
    }
    if (!openEndpoints(config, result, error)) {
        closeStream();
        return false;
    }
    open_ = true;
    return true;
}

bool WasapiBackend::openEndpoints(const AudioStreamConfig& config, AudioStreamResult& result,
                                  std::string& error) {
    if (rendering_ && !activateEndpoint(config.outputDeviceId, Flow::Render, render_, error))
        return false;
    if (capturing_ && !activateEndpoint(config.inputDeviceId, Flow::Capture, capture_, error))
        return false;

    // The default block is derived from the period of the side that will drive the thread.
    Endpoint& primary = rendering_ ? render_ : capture_;
    const CoTaskMemory<WAVEFORMATEX> mix = mixFormat(*primary.client.get());
    REFERENCE_TIME defaultPeriod = 0;
    REFERENCE_TIME minimumPeriod = 0;
    if (!mix) {
        error = deviceNoFormatText(primary.displayName);
        return false;
    }
    if (FAILED(primary.client->GetDevicePeriod(&defaultPeriod, &minimumPeriod))) {
        error = deviceNotOpenedText(primary.displayName);
        return false;
    }
    // A requested rate of 0 takes the driving endpoint's mix rate.
    sampleRate_ = config.sampleRate > 0 ? config.sampleRate : std::uint32_t(mix->nSamplesPerSec);
    // Passed by reference below, as a low-latency set-up may replace it with the engine's period.
    // Render must be initialised first so that capture sizes its buffer from the final value.
    std::uint32_t block = streamBlockFrames(config.bufferFrames, sampleRate_, defaultPeriod);

    if (rendering_ && !initialiseEndpoint(render_, config.outputFirstChannel,
                                          config.outputChannelCount, sampleRate_, block, true,
                                          error))
        return false;
    if (capturing_ && !initialiseEndpoint(capture_, config.inputFirstChannel,
                                          config.inputChannelCount, sampleRate_, block,
                                          !rendering_, error))
        return false;
    blockFrames_ = block;

    // WASAPI hands out these services only from an initialised client.
    if (rendering_ &&
        (FAILED(render_.client->GetService(__uuidof(IAudioRenderClient),
                                           render_.renderService.putVoid())) ||
         !render_.renderService)) {
        error = streamServicesText();
        return false;
    }
    if (capturing_ &&
        (FAILED(capture_.client->GetService(__uuidof(IAudioCaptureClient),
                                            capture_.captureService.putVoid())) ||
         !capture_.captureService)) {
        error = streamServicesText();
        return false;
    }

    // Everything the audio thread touches is sized here, once.
    inputBuffers_.assign(capture_.channelCount, std::vector<float>(blockFrames_, 0.0f));
    outputBuffers_.assign(render_.channelCount, std::vector<float>(blockFrames_, 0.0f));
    inputChannels_.clear();
    // These pointers go straight to the callback, so the buffers must not be resized while the
    // stream is open.
    for (std::vector<float>& channel : inputBuffers_) inputChannels_.push_back(channel.data());
    outputChannels_.clear();
    for (std::vector<float>& channel : outputBuffers_) outputChannels_.push_back(channel.data());
    // Room for a full device buffer plus four blocks: 1056 frames and blocks of 480 give 2976.
    if (capturing_)
        captureFifo_.allocate(capture_.channelCount, capture_.bufferFrames + 4 * blockFrames_);

    result = {};
    result.sampleRate = sampleRate_;
    result.bufferFrames = blockFrames_;
    result.maxBufferFrames = blockFrames_;
    result.inputChannels = capture_.channelCount;
    result.outputChannels = render_.channelCount;
    REFERENCE_TIME latency = 0;
    if (rendering_) {
        // The buffer is kept filled, so a new block waits behind the rest of it: with 1056 frames
        // and blocks of 480, 576 frames are queued ahead. An unknown device latency counts as 0.
        const std::uint32_t queued =
            render_.bufferFrames > blockFrames_ ? render_.bufferFrames - blockFrames_ : 0;
        if (FAILED(render_.client->GetStreamLatency(&latency))) latency = 0;
        result.outputLatencyFrames = queued + framesInDuration(sampleRate_, latency);
    }
    if (capturing_) {
        if (FAILED(capture_.client->GetStreamLatency(&latency))) latency = 0;
        result.inputLatencyFrames = framesInDuration(sampleRate_, latency);
        if (rendering_)
            result.inputLatencyFrames += framesInDuration(sampleRate_, capture_.defaultPeriod);
    }
    return true;
}

// Accepts an id or a name. Only endpoints of the wanted direction are searched, so a name that an
// input and an output share finds the right one. Text that matches nothing is still tried as an
// id, and then stands in for the name in errors.
bool WasapiBackend::activateEndpoint(const std::string& text, Flow flow, Endpoint& endpoint,
                                     std::string& error) {
    std::vector<AudioDeviceInfo> candidates;
    // devices() returns a copy, so moving entries out of it leaves the cached list whole.
    for (AudioDeviceInfo& device : devices())
        if ((flow == Flow::Render ? device.outputChannels : device.inputChannels) > 0)
            candidates.push_back(std::move(device));
    const int found = findByIdOrName(candidates, text);
    const std::string id = found >= 0 ? candidates[std::size_t(found)].id : text;
    endpoint.displayName = found >= 0 ? candidates[std::size_t(found)].name : text;

    const std::wstring wideId = toUtf16(id);
    if (FAILED(enumerator_->GetDevice(wideId.c_str(), endpoint.device.put())) ||
        !endpoint.device) {
        error = deviceNotThereText(endpoint.displayName);
        return false;
    }
    DWORD state = 0;
    // GetDevice also finds endpoints that are disabled or unplugged, so the state needs its own
    // check.
    if (FAILED(endpoint.device->GetState(&state)) || state != DEVICE_STATE_ACTIVE) {
        error = deviceNotActiveText(endpoint.displayName);
        return false;
    }
    return activateClient(endpoint, error);
}

// Separate from activateEndpoint because initialiseEndpoint needs a second client after a failed
// low-latency attempt.
bool WasapiBackend::activateClient(Endpoint& endpoint, std::string& error) {
    if (FAILED(endpoint.device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                         endpoint.client.putVoid())) ||
        !endpoint.client) {
        error = deviceNotOpenedText(endpoint.displayName);
        return false;
    }
    return true;
}

// Tries the engine's short period where it can help, and otherwise sets up an ordinary shared
// stream in 32-bit float. `drivesStream` is true for just one endpoint of a stream, the one that
// gets an event.
bool WasapiBackend::initialiseEndpoint(Endpoint& endpoint, std::uint32_t firstChannel,
                                       std::uint32_t channelCount, std::uint32_t rate,
                                       std::uint32_t& blockFrames, bool drivesStream,
                                       std::string& error) {
    const CoTaskMemory<WAVEFORMATEX> mix = mixFormat(*endpoint.client.get());
    if (!mix) {
        error = deviceNoFormatText(endpoint.displayName);
        return false;
    }
    // The sum is made in 64 bits so that large values cannot wrap past the check. On a two-channel
    // device, first channel 1 with a count of 2 needs 3 channels and is refused.
    if (mix->nChannels < std::uint64_t(firstChannel) + channelCount) {
        error = deviceChannelsText(endpoint.displayName, mix->nChannels,
                                   firstChannel + channelCount);
        return false;
    }
    REFERENCE_TIME minimumPeriod = 0;
    if (FAILED(endpoint.client->GetDevicePeriod(&endpoint.defaultPeriod, &minimumPeriod))) {
        error = deviceNotOpenedText(endpoint.displayName);
        return false;
    }
    const std::uint32_t periodFrames = framesInDuration(rate, endpoint.defaultPeriod);

    bool initialised = false;
    // The low-latency call takes the mix format, so the rate must match it, and it is worth trying
    // only below the normal period. With a 10 ms period at 48000 Hz, which is 480 frames, a block
    // of 128 tries it and one of 480 does not.
    if (drivesStream && rate == mix->nSamplesPerSec && blockFrames < periodFrames) {
        initialised = initialiseLowLatency(endpoint, *mix, blockFrames);
        if (!initialised) {
            // A client that refused the engine period may be left half set up.
            endpoint.client.reset();
            if (!activateClient(endpoint, error)) return false;
        }
    }
    if (!initialised) {
        WAVEFORMATEXTENSIBLE format{};
        format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        format.Format.nChannels = mix->nChannels;
        format.Format.nSamplesPerSec = rate;
        format.Format.wBitsPerSample = 32;
        // Four bytes per sample: two channels make a frame of 8 bytes, and 48000 Hz then gives
        // 384000 bytes per second.
        format.Format.nBlockAlign = WORD(mix->nChannels * 4);
        format.Format.nAvgBytesPerSec = rate * format.Format.nBlockAlign;
        format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        format.Samples.wValidBitsPerSample = 32;
        format.dwChannelMask = formatChannelMask(*mix);
        format.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
        // The conversion flags let Windows resample and convert, so the stream's rate may differ
        // from the mix rate. An endpoint that does not drive gets no event and is read on the
        // other's wake-ups.
        const DWORD flags = (drivesStream ? AUDCLNT_STREAMFLAGS_EVENTCALLBACK : 0) |
                            AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                            AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
        const REFERENCE_TIME duration = durationOfFrames(
            rate, sharedBufferFrames(periodFrames, blockFrames, drivesStream));
        const HRESULT initialise = endpoint.client->Initialize(
            AUDCLNT_SHAREMODE_SHARED, flags, duration, 0, &format.Format, nullptr);
        if (FAILED(initialise)) {
            error = deviceRateText(endpoint.displayName, rate, initialise);
            return false;
        }
        endpoint.layout.kind = SampleKind::Float32;
    }
    // Can only come from the low-latency path, which keeps the mix format's sample type; the
    // ordinary path has just set Float32.
    if (endpoint.layout.kind == SampleKind::Unusable) {
        error = deviceSampleFormatText(endpoint.displayName);
        return false;
    }
    // The stream carries all the device's channels; the chosen ones are a window into each frame,
    // starting at firstChannel.
    endpoint.layout.streamChannels = mix->nChannels;
    endpoint.layout.firstChannel = firstChannel;
    endpoint.channelCount = channelCount;

    UINT32 bufferFrames = 0;
    if (FAILED(endpoint.client->GetBufferSize(&bufferFrames))) {
        error = deviceNotOpenedText(endpoint.displayName);
        return false;
    }
    // The size Windows granted, which can be larger than the duration asked for.
    endpoint.bufferFrames = bufferFrames;
    if (drivesStream) {
        // Auto reset, so each signal wakes the thread once. An event-driven client must have its
        // handle before it is started.
        endpoint.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (endpoint.event == nullptr || FAILED(endpoint.client->SetEventHandle(endpoint.event))) {
            error = deviceNotOpenedText(endpoint.displayName);
            return false;
        }
    }
    return true;
}

// `blockFrames` changes only on success, so after a false the ordinary path still works from the
// size requested.
bool WasapiBackend::initialiseLowLatency(Endpoint& endpoint, const WAVEFORMATEX& mix,
                                         std::uint32_t& blockFrames) {
    const ComPtr<IAudioClient3> client3 = endpoint.client.as<IAudioClient3>();
    if (!client3) return false;
    UINT32 defaultPeriod = 0;
    UINT32 fundamental = 0;
    UINT32 minimum = 0;
    UINT32 maximum = 0;
    if (FAILED(client3->GetSharedModeEnginePeriod(&mix, &defaultPeriod, &fundamental, &minimum,
                                                  &maximum)))
        return false;
    const std::uint32_t period = lowLatencyPeriodFrames(blockFrames, fundamental, minimum, maximum);
    if (period == 0 ||
        FAILED(client3->InitializeSharedAudioStream(AUDCLNT_STREAMFLAGS_EVENTCALLBACK, period,
                                                    &mix, nullptr)))
        return false;
    endpoint.layout.kind = formatSampleKind(mix);
    blockFrames = period;
    return true;
}

// Needs an open stream. If it is already running, the call succeeds and the earlier callback stays
// in use.
bool WasapiBackend::startStream(AudioStreamCallback& callback, std::string& error) {
    if (!open_) {
        error = "No audio stream is open.";
        return false;
    }
    if (running_) return true;
    callback_ = &callback;
    ResetEvent(stopEvent_);
    HRESULT started = S_OK;
    // The whole buffer is filled with silence before the start, so the device has something to
    // play until the first block is rendered.
    if (rendering_) {
        BYTE* data = nullptr;
        started = render_.renderService->GetBuffer(render_.bufferFrames, &data);
        if (SUCCEEDED(started))
            started = render_.renderService->ReleaseBuffer(render_.bufferFrames,
                                                           AUDCLNT_BUFFERFLAGS_SILENT);
    }
    if (SUCCEEDED(started) && capturing_) started = capture_.client->Start();
    if (SUCCEEDED(started) && rendering_) started = render_.client->Start();
    if (FAILED(started)) {
        // stopStream closes the stream as well, so the caller must open it again before another
        // try.
        error = streamStartText(started);
        stopStream();
        return false;
    }
    // Set before the thread exists, because the thread clears it on failure; setting it afterwards
    // could overwrite that.
    running_ = true;
    try {
        // Creating a thread can throw. The clients are already started by then, so they are
        // stopped before the exception goes on.
        audioThread_ = std::thread([this] { runAudioThread(); });
    } catch (...) {
        stopStream();
        throw;
    }
    return true;
}

// The thread must be joined before the clients are stopped and released, since it uses them
// without a lock. Also called when nothing is open, where there is no thread to join and no client
// to stop.
void WasapiBackend::stopStream() {
    if (audioThread_.joinable()) {
        SetEvent(stopEvent_);
        audioThread_.join();
    }
    running_ = false;
    if (render_.client) render_.client->Stop();
    if (capture_.client) capture_.client->Stop();
    closeStream();
}

// Expects no audio thread to be running: it frees the endpoints, buffers and callback pointer that
// the thread would use.
void WasapiBackend::closeStream() {
    render_.release();
    capture_.release();
    rendering_ = false;
    capturing_ = false;
    inputBuffers_ = {};
    outputBuffers_ = {};
    inputChannels_ = {};
    outputChannels_ = {};
    captureFifo_.release();
    callback_ = nullptr;
    open_ = false;
}

}  // namespace korvane::standalone::win32
