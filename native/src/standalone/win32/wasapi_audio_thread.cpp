// The stream's audio thread. Per block it calls only what the stream needs of WASAPI (the
// padding, GetBuffer and ReleaseBuffer on each side) and the host's callback, and waits on
// the driving endpoint's event between periods; it allocates nothing and takes no lock.

#include "standalone/win32/wasapi_backend.h"

#include <avrt.h>

#include <algorithm>

#include "standalone/win32/wasapi_errors.h"

namespace korvane::standalone::win32 {
namespace {

// An endpoint that has not signalled for this long has gone away, whatever it says.
constexpr DWORD kSignalTimeoutMs = 2000;

}  // namespace

// Runs until the stop event is signalled or a cycle fails. COM and the "Pro Audio" scheduling
// class are per thread, so both are set up and undone here; a refused scheduling class does not
// stop the stream.
void WasapiBackend::runAudioThread() {
    const bool comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    DWORD taskIndex = 0;
    const HANDLE task = AvSetMmThreadCharacteristicsW(L"Pro Audio", &taskIndex);

    // With both directions open the render side sets the pace, and capture is only drained on its
    // wake-ups.
    const Endpoint& primary = rendering_ ? render_ : capture_;
    // The stop event comes first because the wait reports the lowest signalled index, so a stop
    // wins over a period that is due at the same time.
    const HANDLE waits[2] = {stopEvent_, primary.event};
    Failure failure;
    for (;;) {
        const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, kSignalTimeoutMs);
        if (woken == WAIT_OBJECT_0) break;
        if (woken == WAIT_TIMEOUT) {
            failure = {AUDCLNT_E_DEVICE_INVALIDATED, &primary};
            break;
        }
        if (woken != WAIT_OBJECT_0 + 1) {
            failure = {HRESULT_FROM_WIN32(GetLastError()), &primary};
            break;
        }
        failure = rendering_ ? renderCycle() : captureCycle();
        if (failure.endpoint != nullptr) break;
    }

    if (task != nullptr) AvRevertMmThreadCharacteristics(task);
    // A null endpoint means an ordinary stop, which raises no event. The thread releases nothing
    // of the stream itself; that is left to stopStream, which joins it first.
    if (failure.endpoint != nullptr) {
        running_ = false;
        raiseEvent(AudioBackendEvent::StreamError,
                   streamStoppedText(failure.code, failure.endpoint->displayName));
    }
    if (comInitialised) CoUninitialize();
}

// Drains the captured packets first, then renders as many whole blocks as the device buffer has
// room for.
WasapiBackend::Failure WasapiBackend::renderCycle() {
    if (capturing_) {
        const HRESULT drained = drainCapture();
        if (FAILED(drained)) return {drained, &capture_};
    }
    UINT32 padding = 0;
    HRESULT result = render_.client->GetCurrentPadding(&padding);
    if (FAILED(result)) return {result, &render_};
    // The clamp keeps the unsigned subtraction from wrapping. With a buffer of 1056 frames,
    // padding 96 and blocks of 480, 960 frames are free and the loop runs twice.
    std::uint32_t freeFrames = render_.bufferFrames - std::min(padding, render_.bufferFrames);
    const std::uint32_t block = std::min(render_.bufferFrames, blockFrames_);
    const std::uint32_t inputCount = std::uint32_t(inputChannels_.size());
    const std::uint32_t outputCount = std::uint32_t(outputChannels_.size());
    while (block > 0 && freeFrames >= block) {
        if (capturing_) {
            captureFifo_.dropExcess(block, capture_.bufferFrames);
            captureFifo_.popBlock(inputChannels_.data(), block);
        }
        callback_->processAudio(inputCount > 0 ? inputChannels_.data() : nullptr, inputCount,
                                outputChannels_.data(), outputCount, block);
        // The device buffer is requested after the callback, so it is held only while the samples
        // are copied.
        BYTE* data = nullptr;
        result = render_.renderService->GetBuffer(block, &data);
        if (FAILED(result)) return {result, &render_};
        writeDeviceFrames(outputChannels_.data(), outputCount, block, render_.layout, data);
        result = render_.renderService->ReleaseBuffer(block, 0);
        if (FAILED(result)) return {result, &render_};
        freeFrames -= block;
    }
    return {};
}

// Hands on whole blocks only and leaves the rest queued. With blocks of 480 and packets of 441,
// the first wake-up calls nothing; the second has 882 frames, makes one call and leaves 402.
WasapiBackend::Failure WasapiBackend::captureCycle() {
    const HRESULT drained = drainCapture();
    if (FAILED(drained)) return {drained, &capture_};
    const std::uint32_t inputCount = std::uint32_t(inputChannels_.size());
    while (captureFifo_.filledFrames() >= blockFrames_) {
        captureFifo_.popBlock(inputChannels_.data(), blockFrames_);
        callback_->processAudio(inputChannels_.data(), inputCount, nullptr, 0, blockFrames_);
    }
    return {};
}

// Empties the endpoint packet by packet, as several may have gathered since the last wake-up. Each
// packet must be released before the next is requested.
HRESULT WasapiBackend::drainCapture() {
    IAudioCaptureClient& service = *capture_.captureService.get();
    UINT32 packetFrames = 0;
    HRESULT result = service.GetNextPacketSize(&packetFrames);
    while (SUCCEEDED(result) && packetFrames > 0) {
        BYTE* data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        result = service.GetBuffer(&data, &frames, &flags, nullptr, nullptr);
        // The empty-buffer code counts as success, so it needs its own test; it ends the loop and
        // is returned as S_OK.
        if (FAILED(result) || result == AUDCLNT_S_BUFFER_EMPTY) break;
        // Under the silent flag the packet's bytes have no meaning, so null is passed in their
        // place.
        captureFifo_.pushDeviceFrames((flags & AUDCLNT_BUFFERFLAGS_SILENT) ? nullptr : data,
                                      frames, capture_.layout);
        result = service.ReleaseBuffer(frames);
        if (FAILED(result)) break;
        result = service.GetNextPacketSize(&packetFrames);
    }
    return FAILED(result) ? result : S_OK;
}

}  // namespace korvane::standalone::win32
