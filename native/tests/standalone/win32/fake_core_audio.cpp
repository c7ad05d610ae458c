/*
 * Plays the Windows audio endpoints for tests, without any hardware. An enumerator makes devices
 * from the endpoint specs, activating a device makes a client, and the client hands out the render
 * or capture service, all of them sharing one FakeStream. Between Start and Stop a clock thread
 * acts as the device: each period it plays rendered frames or queues a captured packet, then
 * signals the client's event. A client must be initialised before it is started or asked for a
 * service. State::lock guards the endpoints, defaults, stream lists and callback, FakeStream::lock
 * guards what the clock and the services share, and no code here holds both at once. The stream
 * records outlive the COM objects, so a test can read them afterwards.
 */
#include "fake_core_audio.h"

#include "standalone/win32/audio_property_keys.h"
#include "win32/com_object.h"

#include <devicetopology.h>
#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

namespace korvane::standalone::testing {

using korvane::win32::ComObject;

namespace {

constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
// The limit for one stream, 4 MiB. prepare() reserves this much up front, so adding rendered
// blocks never has to move the data while the stream's lock is held.
constexpr std::size_t kRenderedBytesKept = 4 << 20;

// Copies the text with its terminator into task memory, because callers of these COM methods free
// the strings with CoTaskMemFree or PropVariantClear.
wchar_t* coTaskCopy(const std::wstring& text) {
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    return copy;
}

// An extensible format names its sample type in SubFormat instead of in the tag. The cast is valid
// only behind the tag check, as a plain WAVEFORMATEX ends before those fields.
SampleKind kindOfFormat(const WAVEFORMATEX& format) {
    bool isFloat = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    bool isPcm = format.wFormatTag == WAVE_FORMAT_PCM;
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
        isFloat = IsEqualGUID(extensible.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
        isPcm = IsEqualGUID(extensible.SubFormat, KSDATAFORMAT_SUBTYPE_PCM);
    }
    return sampleKindOf(isFloat, isPcm, format.wBitsPerSample);
}

// Builds the format the endpoint claims to mix in. Two channels of Float32 at 48000 give 32 bits,
// a block of 2 * 32 / 8 = 8 bytes and 384000 bytes a second; the block must be set before the byte
// rate that uses it. An Unusable kind becomes 8-bit samples.
WAVEFORMATEXTENSIBLE mixFormatOf(const FakeEndpointSpec& spec) {
    WAVEFORMATEXTENSIBLE format{};
    const bool isFloat = spec.mixKind == SampleKind::Float32;
    const WORD bits = spec.mixKind == SampleKind::Unusable ? 8
                                                           : WORD(8 * bytesPerSample(spec.mixKind));
    format.Format.wFormatTag = spec.extensible ? WAVE_FORMAT_EXTENSIBLE
                               : isFloat       ? WAVE_FORMAT_IEEE_FLOAT
                                               : WAVE_FORMAT_PCM;
    format.Format.nChannels = spec.channels;
    format.Format.nSamplesPerSec = spec.rate;
    format.Format.wBitsPerSample = bits;
    format.Format.nBlockAlign = WORD(spec.channels * bits / 8);
    format.Format.nAvgBytesPerSec = spec.rate * format.Format.nBlockAlign;
    if (spec.extensible) {
        format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        format.Samples.wValidBitsPerSample = bits;
        format.dwChannelMask = spec.channelMask;
        format.SubFormat = isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    }
    return format;
}

// One activated client with its services and its device clock.
struct FakeStream {
    explicit FakeStream(const FakeEndpointSpec& endpoint) : spec(endpoint) {}
    ~FakeStream() {
        // The thread uses this object and the stop event, so it has to be joined before either
        // goes away.
        stopClock();
        CloseHandle(clockStop);
    }

    // A copy of its own that never changes, so it may be read without the lock and later changes
    // to the endpoint list do not reach a stream already made.
    const FakeEndpointSpec spec;
    std::mutex lock;
    FakeStreamRecord record;
    SampleKind kind = SampleKind::Unusable;
    std::uint32_t frameBytes = 0;
    UINT32 periodFrames = 0;
    // Frames rendered but not yet played. ReleaseBuffer adds to it and the clock takes away.
    UINT32 padding = 0;
    std::vector<std::uint8_t> renderScratch;
    // One entry a period, oldest first. The front one is what the capture service's GetBuffer
    // shows until ReleaseBuffer removes it.
    std::deque<std::vector<std::uint8_t>> packets;
    std::uint64_t capturedFrames = 0;
    HANDLE event = nullptr;
    // A manual-reset event, so it stays set once the clock is told to stop; startClock() clears it
    // for the next run.
    HANDLE clockStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread clock;

    // Tells whether the device is lost by now. A negative failAfterPeriods means never, 0 means
    // from the first call and 3 means once three periods have passed. Call it with the lock held,
    // because the clock counts the periods.
    bool failing() const {
        return spec.failAfterPeriods >= 0 && record.periods >= spec.failAfterPeriods;
    }

    // The common end of both ways to initialise; the caller holds the lock. It sets the sizes the
    // clock and the services rely on, so it must come before either is used.
    void prepare(const WAVEFORMATEX& format, UINT32 bufferFrames, UINT32 period) {
        record.initialised = true;
        // Copies only as many bytes as the format's tag promises, since a plain format may be
        // followed by memory that is not the caller's.
        std::memcpy(&record.format, &format,
                    format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? sizeof(WAVEFORMATEXTENSIBLE)
                                                                : sizeof(WAVEFORMATEX));
        record.bufferFrames = bufferFrames;
        kind = kindOfFormat(format);
        frameBytes = bytesPerSample(kind) * format.nChannels;
        periodFrames = std::max<UINT32>(period, 1);
        renderScratch.assign(std::size_t(bufferFrames) * frameBytes, 0);
        record.rendered.reserve(kRenderedBytesKept);
    }

    void startClock() {
        ResetEvent(clockStop);
        // Whole milliseconds, rounded down but at least 1: 480 frames at 48000 give 10, and 128
        // frames give 2.
        const DWORD periodMs = std::max<DWORD>(
            1, DWORD(std::uint64_t(periodFrames) * 1000 / record.format.Format.nSamplesPerSec));
        clock = std::thread([this, periodMs] {
            // One wait serves both as the period and as the stop signal: a timeout means a period
            // has passed, and a set event ends the loop without waiting it out.
            while (WaitForSingleObject(clockStop, periodMs) == WAIT_TIMEOUT) {
                bool signal = false;
                {
                    const std::lock_guard guard(lock);
                    ++record.periods;
                    if (spec.flow == eRender) {
                        // When the client is late there may be less left than a period. The
                        // minimum stops the unsigned count at 0 instead of letting it wrap.
                        padding -= std::min(padding, periodFrames);
                    } else {
                        std::vector<std::uint8_t> packet(std::size_t(periodFrames) * frameBytes);
                        const std::uint32_t sampleBytes = bytesPerSample(kind);
                        // capturedFrames runs on from packet to packet, so a reader can compare
                        // the samples with fakeCaptureSample() and notice a lost or repeated
                        // block.
                        for (UINT32 n = 0; n < periodFrames; ++n, ++capturedFrames)
                            for (std::uint32_t c = 0; c < record.format.Format.nChannels; ++c)
                                writeDeviceSample(
                                    &packet[(std::size_t(n) * record.format.Format.nChannels + c) *
                                            sampleBytes],
                                    kind, fakeCaptureSample(capturedFrames, c));
                        packets.push_back(std::move(packet));
                    }
                    // With silentAfterPeriods at 3, periods 1 and 2 signal and from the third on
                    // the event stays quiet, while the clock goes on counting and moving data. A
                    // negative value never goes quiet.
                    signal =
                        spec.silentAfterPeriods < 0 || record.periods < spec.silentAfterPeriods;
                }
                if (signal && event != nullptr) SetEvent(event);
            }
        });
    }

    // May be called again or without a start, as it then finds no thread to join. Never call it
    // with the lock held: the clock may be waiting for that lock, and the join would not return.
    void stopClock() {
        if (clock.joinable()) {
            SetEvent(clockStop);
            clock.join();
        }
    }
};

// Shares ownership of the stream, so it keeps working after the client that made it is released.
class FakeRenderService final : public ComObject<IAudioRenderClient> {
public:
    explicit FakeRenderService(std::shared_ptr<FakeStream> stream) : stream_(std::move(stream)) {}

    HRESULT STDMETHODCALLTYPE GetBuffer(UINT32 frames, BYTE** data) override {
        const std::lock_guard guard(stream_->lock);
        if (stream_->failing()) return stream_->spec.failureResult;
        // Only the free part of the buffer can be asked for: with 960 frames and a padding of 480,
        // a request for 481 is refused.
        if (frames > stream_->record.bufferFrames - stream_->padding)
            return AUDCLNT_E_BUFFER_TOO_LARGE;
        stream_->record.largestRenderRequest =
            std::max(stream_->record.largestRenderRequest, frames);
        *data = stream_->renderScratch.data();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(UINT32 frames, DWORD flags) override {
        const std::lock_guard guard(stream_->lock);
        std::vector<std::uint8_t>& rendered = stream_->record.rendered;
        const std::size_t bytes = std::size_t(frames) * stream_->frameBytes;
        // A block that would pass the limit is left out whole, but the padding below still grows,
        // so a long stream keeps its timing after the recording is full.
        if (rendered.size() + bytes <= kRenderedBytesKept) {
            // With the silent flag the buffer's content does not count, so zeros are recorded in
            // its place.
            if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
                rendered.insert(rendered.end(), bytes, 0);
            else
                rendered.insert(rendered.end(), stream_->renderScratch.begin(),
                                stream_->renderScratch.begin() + std::ptrdiff_t(bytes));
        }
        stream_->padding += frames;
        return S_OK;
    }

private:
    std::shared_ptr<FakeStream> stream_;
};

class FakeCaptureService final : public ComObject<IAudioCaptureClient> {
public:
    explicit FakeCaptureService(std::shared_ptr<FakeStream> stream) : stream_(std::move(stream)) {}

    HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64*,
                                        UINT64*) override {
        const std::lock_guard guard(stream_->lock);
        if (stream_->failing()) return stream_->spec.failureResult;
        *flags = 0;
        // An empty queue is reported with a success code, so a caller that only tests for failure
        // has to look at the frame count as well.
        if (stream_->packets.empty()) {
            *frames = 0;
            *data = nullptr;
            return AUDCLNT_S_BUFFER_EMPTY;
        }
        *frames = UINT32(stream_->packets.front().size() / stream_->frameBytes);
        *data = stream_->packets.front().data();
        return S_OK;
    }
    // The frame count is ignored: the whole front packet goes, even if the caller names fewer
    // frames.
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(UINT32) override {
        const std::lock_guard guard(stream_->lock);
        if (!stream_->packets.empty()) stream_->packets.pop_front();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNextPacketSize(UINT32* frames) override {
        const std::lock_guard guard(stream_->lock);
        if (stream_->failing()) return stream_->spec.failureResult;
        *frames = stream_->packets.empty()
                      ? 0
                      : UINT32(stream_->packets.front().size() / stream_->frameBytes);
        return S_OK;
    }

private:
    std::shared_ptr<FakeStream> stream_;
};

// One class serves all three client interfaces; answers() decides which of them a caller can get.
// The stream is shared with the services and with the record list in State.
class FakeAudioClient final : public ComObject<IAudioClient3> {
public:
    explicit FakeAudioClient(std::shared_ptr<FakeStream> stream) : stream_(std::move(stream)) {}

    HRESULT STDMETHODCALLTYPE Initialize(AUDCLNT_SHAREMODE, DWORD flags, REFERENCE_TIME duration,
                                         REFERENCE_TIME, const WAVEFORMATEX* format,
                                         LPCGUID) override {
        const std::lock_guard guard(stream_->lock);
        if (stream_->record.initialised) return AUDCLNT_E_ALREADY_INITIALIZED;
        // A failure set by the test returns before anything is recorded, so the stream still
        // counts as not initialised and a second attempt is possible.
        if (FAILED(stream_->spec.initializeResult)) return stream_->spec.initializeResult;
        stream_->record.flags = flags;
        stream_->record.bufferDuration = duration;
        const std::uint64_t rate = format->nSamplesPerSec;
        // The buffer is rounded up to whole frames, so 216100 units at 44100 Hz, slightly over 953
        // frames, give 954. The period is rounded to the nearest frame instead.
        const UINT32 bufferFrames =
            UINT32((std::uint64_t(duration) * rate + 9'999'999) / 10'000'000);
        const UINT32 period =
            UINT32((std::uint64_t(stream_->spec.defaultPeriod) * rate + 5'000'000) / 10'000'000);
        stream_->prepare(*format, bufferFrames, period);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBufferSize(UINT32* frames) override {
        const std::lock_guard guard(stream_->lock);
        if (!stream_->record.initialised) return AUDCLNT_E_NOT_INITIALIZED;
        *frames = stream_->record.bufferFrames;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamLatency(REFERENCE_TIME* latency) override {
        *latency = stream_->spec.streamLatency;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentPadding(UINT32* padding) override {
        const std::lock_guard guard(stream_->lock);
        if (stream_->failing()) return stream_->spec.failureResult;
        *padding = stream_->padding;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsFormatSupported(AUDCLNT_SHAREMODE, const WAVEFORMATEX*,
                                                WAVEFORMATEX**) override {
        return E_NOTIMPL;
    }
    // The caller frees the copy with CoTaskMemFree. The full extensible size is allocated for a
    // plain format too; its tag tells which part counts.
    HRESULT STDMETHODCALLTYPE GetMixFormat(WAVEFORMATEX** format) override {
        if (FAILED(stream_->spec.mixFormatResult)) return stream_->spec.mixFormatResult;
        const WAVEFORMATEXTENSIBLE mix = mixFormatOf(stream_->spec);
        auto* copy = static_cast<WAVEFORMATEXTENSIBLE*>(CoTaskMemAlloc(sizeof mix));
        *copy = mix;
        *format = &copy->Format;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDevicePeriod(REFERENCE_TIME* defaultPeriod,
                                              REFERENCE_TIME* minimumPeriod) override {
        if (defaultPeriod) *defaultPeriod = stream_->spec.defaultPeriod;
        if (minimumPeriod) *minimumPeriod = stream_->spec.minimumPeriod;
        return S_OK;
    }
    // Stop must come between two calls: startClock() assigns a new thread, and assigning over one
    // that has not been joined ends the program. The lock is given up before the clock starts.
    HRESULT STDMETHODCALLTYPE Start() override {
        {
            const std::lock_guard guard(stream_->lock);
            if (!stream_->record.initialised) return AUDCLNT_E_NOT_INITIALIZED;
            if (FAILED(stream_->spec.startResult)) return stream_->spec.startResult;
            stream_->record.started = true;
        }
        stream_->startClock();
        return S_OK;
    }
    // Takes no lock, because the clock needs it to finish its last period before it can be joined.
    // The record still says started afterwards.
    HRESULT STDMETHODCALLTYPE Stop() override {
        stream_->stopClock();
        return S_OK;
    }
    // Leaves the padding and the queued packets as they are.
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetEventHandle(HANDLE event) override {
        const std::lock_guard guard(stream_->lock);
        stream_->event = event;
        stream_->record.eventSet = true;
        return S_OK;
    }
    // The service has to match the endpoint's direction: a render endpoint refuses the capture
    // interface and the other way round. The new object's first reference passes to the caller.
    HRESULT STDMETHODCALLTYPE GetService(REFIID iid, void** service) override {
        *service = nullptr;
        if (!stream_->record.initialised) return AUDCLNT_E_NOT_INITIALIZED;
        if (!stream_->spec.offersServices) return E_NOINTERFACE;
        if (stream_->spec.flow == eRender && IsEqualIID(iid, __uuidof(IAudioRenderClient))) {
            *service = static_cast<IAudioRenderClient*>(new FakeRenderService(stream_));
            return S_OK;
        }
        if (stream_->spec.flow == eCapture && IsEqualIID(iid, __uuidof(IAudioCaptureClient))) {
            *service = static_cast<IAudioCaptureClient*>(new FakeCaptureService(stream_));
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    // IAudioClient2
    HRESULT STDMETHODCALLTYPE IsOffloadCapable(AUDIO_STREAM_CATEGORY, WINBOOL* capable) override {
        *capable = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClientProperties(const AudioClientProperties*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBufferSizeLimits(const WAVEFORMATEX*, WINBOOL, REFERENCE_TIME*,
                                                  REFERENCE_TIME*) override {
        return E_NOTIMPL;
    }

    // IAudioClient3
    HRESULT STDMETHODCALLTYPE GetSharedModeEnginePeriod(const WAVEFORMATEX* format,
                                                        UINT32* defaultPeriod,
                                                        UINT32* fundamental, UINT32* minimum,
                                                        UINT32* maximum) override {
        // The limits come straight from the spec, already in frames. Only the default period is
        // converted, and it is rounded down here: 10 ms at 44100 Hz is 441.
        const FakeEndpointSpec& spec = stream_->spec;
        if (FAILED(spec.enginePeriodResult)) return spec.enginePeriodResult;
        *defaultPeriod =
            UINT32(std::uint64_t(spec.defaultPeriod) * format->nSamplesPerSec / 10'000'000);
        *fundamental = spec.engineFundamental;
        *minimum = spec.engineMinimum;
        *maximum = spec.engineMaximum;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentSharedModeEnginePeriod(WAVEFORMATEX**, UINT32*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitializeSharedAudioStream(DWORD flags, UINT32 period,
                                                          const WAVEFORMATEX* format,
                                                          LPCGUID) override {
        const std::lock_guard guard(stream_->lock);
        if (stream_->record.initialised) return AUDCLNT_E_ALREADY_INITIALIZED;
        // A refusal leaves the stream uninitialised, so the caller can still fall back to
        // Initialize on the same client.
        if (FAILED(stream_->spec.sharedStreamResult)) return stream_->spec.sharedStreamResult;
        stream_->record.lowLatency = true;
        stream_->record.flags = flags;
        stream_->record.enginePeriod = period;
        // The buffer is two engine periods long: a period of 144 frames gives 288.
        stream_->prepare(*format, 2 * period, period);
        return S_OK;
    }

private:
    // With offersClient3 false the newest interface is denied although the class implements it,
    // which lets a test drive a caller down the path for clients without it.
    bool answers(REFIID iid) const override {
        return IsEqualIID(iid, __uuidof(IAudioClient)) ||
               IsEqualIID(iid, __uuidof(IAudioClient2)) ||
               (stream_->spec.offersClient3 && IsEqualIID(iid, __uuidof(IAudioClient3)));
    }

    std::shared_ptr<FakeStream> stream_;
};

// Knows two properties, the friendly name and the form factor, and refuses to be written to.
class FakePropertyStore final : public ComObject<IPropertyStore> {
public:
    explicit FakePropertyStore(const FakeEndpointSpec& spec) : spec_(spec) {}

    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        *count = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        // A key that is not known leaves the value empty and still succeeds, so callers have to
        // check the type and not just the result.
        PropVariantInit(value);
        if (key.pid == PKEY_Device_FriendlyName.pid &&
            IsEqualGUID(key.fmtid, PKEY_Device_FriendlyName.fmtid)) {
            value->vt = VT_LPWSTR;
            value->pwszVal = coTaskCopy(spec_.name);
        } else if (key.pid == PKEY_AudioEndpoint_FormFactor.pid &&
                   IsEqualGUID(key.fmtid, PKEY_AudioEndpoint_FormFactor.fmtid)) {
            value->vt = VT_UI4;
            value->ulVal = spec_.formFactor;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override {
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return STG_E_ACCESSDENIED; }

private:
    const FakeEndpointSpec spec_;
};

// The single connector of a FakeTopology. Its use is to name the device on its other side through
// GetDeviceIdConnectedTo; what would change or follow the connection is not implemented.
class FakeConnector final : public ComObject<IConnector> {
public:
    explicit FakeConnector(std::wstring connectedDeviceId)
        : connectedDeviceId_(std::move(connectedDeviceId)) {}

    HRESULT STDMETHODCALLTYPE GetType(ConnectorType* type) override {
        *type = Physical_External;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataFlow(DataFlow* flow) override {
        *flow = Out;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectTo(IConnector*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsConnected(WINBOOL* connected) override {
        *connected = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectedTo(IConnector**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConnectorIdConnectedTo(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeviceIdConnectedTo(LPWSTR* id) override {
        *id = coTaskCopy(connectedDeviceId_);
        return S_OK;
    }

private:
    const std::wstring connectedDeviceId_;
};

// A topology with one connector, at index 0, and no subunits: just enough to get from an endpoint
// to the device it is connected to.
class FakeTopology final : public ComObject<IDeviceTopology> {
public:
    explicit FakeTopology(std::wstring connectedDeviceId)
        : connectedDeviceId_(std::move(connectedDeviceId)) {}

    HRESULT STDMETHODCALLTYPE GetConnectorCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnector(UINT index, IConnector** connector) override {
        if (index != 0) return E_INVALIDARG;
        *connector = new FakeConnector(connectedDeviceId_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSubunitCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSubunit(UINT, ISubUnit**) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetPartById(UINT, IPart**) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetDeviceId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSignalPath(IPart*, IPart*, WINBOOL, IPartsList**) override {
        return E_NOTIMPL;
    }

private:
    const std::wstring connectedDeviceId_;
};

}  // namespace

// Held by shared pointer from FakeCoreAudio and from the enumerators and devices, so a COM object
// still in use keeps it alive after FakeCoreAudio is gone.
struct FakeCoreAudio::State {
    std::mutex lock;
    std::vector<FakeEndpointSpec> endpoints;
    // Keyed by endpoint id, with streams in the order they were activated. Entries stay when an
    // endpoint is removed.
    std::map<std::wstring, std::vector<std::shared_ptr<FakeStream>>> streams;
    std::wstring defaultRender;
    std::wstring defaultCapture;
    IMMNotificationClient* client = nullptr;

    // Call it with the lock held and copy the result before letting go: the pointer is into
    // endpoints, and adding or removing an endpoint can invalidate it.
    const FakeEndpointSpec* find(const std::wstring& id) const {
        for (const FakeEndpointSpec& spec : endpoints)
            if (spec.id == id) return &spec;
        return nullptr;
    }
};

namespace {

// Keeps its own copy of the spec, so a device handed out earlier still answers with the old values
// after its endpoint is removed.
class FakeDevice final : public ComObject<IMMDevice> {
public:
    FakeDevice(std::shared_ptr<FakeCoreAudio::State> state, const FakeEndpointSpec& spec)
        : state_(std::move(state)), spec_(spec) {}

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override {
        *object = nullptr;
        if (IsEqualIID(iid, __uuidof(IAudioClient)) || IsEqualIID(iid, __uuidof(IAudioClient3))) {
            if (FAILED(spec_.activateResult)) return spec_.activateResult;
            auto stream = std::make_shared<FakeStream>(spec_);
            {
                // The stream is listed as soon as it is activated, so streams() also shows one
                // that was never initialised.
                const std::lock_guard guard(state_->lock);
                state_->streams[spec_.id].push_back(stream);
            }
            // QueryInterface takes the caller's reference and Release gives up the one from
            // creation. If the interface is refused, that Release destroys the client and the
            // refusal is returned.
            auto* client = new FakeAudioClient(std::move(stream));
            const HRESULT result = client->QueryInterface(iid, object);
            client->Release();
            return result;
        }
        if (IsEqualIID(iid, __uuidof(IDeviceTopology)) && !spec_.connectedDeviceId.empty()) {
            *object = static_cast<IDeviceTopology*>(new FakeTopology(spec_.connectedDeviceId));
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** store) override {
        *store = new FakePropertyStore(spec_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        *id = coTaskCopy(spec_.id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        *state = spec_.state;
        return S_OK;
    }

private:
    std::shared_ptr<FakeCoreAudio::State> state_;
    const FakeEndpointSpec spec_;
};

// Takes over one reference to each device passed in and gives it up when the collection itself is
// destroyed. Item adds another for the caller.
class FakeCollection final : public ComObject<IMMDeviceCollection> {
public:
    explicit FakeCollection(std::vector<IMMDevice*> devices) : devices_(std::move(devices)) {}

    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        *count = UINT(devices_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
        if (index >= devices_.size()) return E_INVALIDARG;
        *device = devices_[index];
        (*device)->AddRef();
        return S_OK;
    }

private:
    ~FakeCollection() override {
        for (IMMDevice* device : devices_) device->Release();
    }
    std::vector<IMMDevice*> devices_;
};

class FakeEnumerator final : public ComObject<IMMDeviceEnumerator> {
public:
    explicit FakeEnumerator(std::shared_ptr<FakeCoreAudio::State> state)
        : state_(std::move(state)) {}

    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                                 IMMDeviceCollection** collection) override {
        std::vector<IMMDevice*> devices;
        // Held while the specs are copied into devices, so the list cannot change halfway. Making
        // a FakeDevice takes no lock itself, which keeps this from locking twice.
        const std::lock_guard guard(state_->lock);
        for (const FakeEndpointSpec& spec : state_->endpoints)
            if ((spec.flow == flow || flow == eAll) && (spec.state & stateMask) != 0)
                devices.push_back(new FakeDevice(state_, spec));
        *collection = new FakeCollection(std::move(devices));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole,
                                                      IMMDevice** device) override {
        const std::lock_guard guard(state_->lock);
        // The role is ignored, so all roles share one default for each direction. removeEndpoint()
        // leaves the default's id in place, and looking it up then finds nothing and returns
        // kNotFound.
        const FakeEndpointSpec* spec =
            state_->find(flow == eRender ? state_->defaultRender : state_->defaultCapture);
        if (spec == nullptr) return kNotFound;
        *device = new FakeDevice(state_, *spec);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) override {
        const std::lock_guard guard(state_->lock);
        // Finds an endpoint in whatever state it is, unlike EnumAudioEndpoints, which filters by
        // the state mask.
        const FakeEndpointSpec* spec = state_->find(id);
        if (spec == nullptr) return kNotFound;
        *device = new FakeDevice(state_, *spec);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(
        IMMNotificationClient* client) override {
        const std::lock_guard guard(state_->lock);
        // Only one callback can be registered at a time. It is held with a reference until it is
        // unregistered or FakeCoreAudio is destroyed.
        if (state_->client != nullptr) return E_FAIL;
        client->AddRef();
        state_->client = client;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(
        IMMNotificationClient* client) override {
        const std::lock_guard guard(state_->lock);
        if (state_->client != client) return kNotFound;
        state_->client = nullptr;
        client->Release();
        return S_OK;
    }

private:
    std::shared_ptr<FakeCoreAudio::State> state_;
};

}  // namespace

// A ramp that repeats after 64 frames, with a small offset that tells the channels apart. Frame 0
// of channel 0 is -32/64 + 1/256 = -0.49609375, and frame 33 of channel 1 is 1/64 + 2/256 =
// 0.0234375. The values are multiples of 1/256, which a float holds exactly.
float fakeCaptureSample(std::uint64_t frame, std::uint32_t channel) {
    return float(int(frame % 64) - 32) / 64.0f + float(channel + 1) / 256.0f;
}

FakeCoreAudio::FakeCoreAudio() : state_(std::make_shared<State>()) {}

FakeCoreAudio::~FakeCoreAudio() {
    const std::lock_guard guard(state_->lock);
    // Gives up the reference of a callback that was never unregistered. The pointer is then
    // cleared, because an enumerator may keep the state alive and must not find a released client
    // there.
    if (state_->client != nullptr) state_->client->Release();
    state_->client = nullptr;
}

void FakeCoreAudio::addEndpoint(const FakeEndpointSpec& spec) {
    const std::lock_guard guard(state_->lock);
    state_->endpoints.push_back(spec);
}

void FakeCoreAudio::setDefault(EDataFlow flow, const std::wstring& id) {
    const std::lock_guard guard(state_->lock);
    (flow == eRender ? state_->defaultRender : state_->defaultCapture) = id;
}

// Affects later lookups only: devices and streams already made go on, and no notification is sent
// from here.
void FakeCoreAudio::removeEndpoint(const std::wstring& id) {
    const std::lock_guard guard(state_->lock);
    std::erase_if(state_->endpoints, [&id](const FakeEndpointSpec& spec) { return spec.id == id; });
}

// The caller owns the returned reference.
IMMDeviceEnumerator* FakeCoreAudio::enumerator() { return new FakeEnumerator(state_); }

IMMNotificationClient* FakeCoreAudio::registeredClient() {
    const std::lock_guard guard(state_->lock);
    // Borrowed, without a reference for the caller, so use it only while the callback stays
    // registered.
    return state_->client;
}

std::vector<FakeStreamRecord> FakeCoreAudio::streams(const std::wstring& id) {
    std::vector<std::shared_ptr<FakeStream>> streams;
    {
        // The list is copied under one lock and the records under each stream's own, one after the
        // other. A clock may still be running, so each record is a consistent snapshot of its
        // stream at that moment. An id without streams gives an empty result.
        const std::lock_guard guard(state_->lock);
        streams = state_->streams[id];
    }
    std::vector<FakeStreamRecord> records;
    for (const auto& stream : streams) {
        const std::lock_guard guard(stream->lock);
        records.push_back(stream->record);
    }
    return records;
}

}  // namespace korvane::standalone::testing
