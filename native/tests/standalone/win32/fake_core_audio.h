#pragma once

// A stand-in for Windows Core Audio that the WASAPI backend can be given instead of the
// system's device enumerator: endpoints described by the test, clients that record how the
// backend initialised them, and a device clock per started client that consumes render
// frames, produces capture packets and signals the stream's event once per device period.
// Failures that real devices cannot be made to show on demand (a busy device, a refused
// format, a device that disappears or stops signalling while playing) are switched on per
// endpoint.

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "standalone/sample_format.h"

namespace korvane::standalone::testing {

struct FakeEndpointSpec {
    std::wstring id;
    std::wstring name;
    EDataFlow flow = eRender;
    DWORD state = DEVICE_STATE_ACTIVE;
    EndpointFormFactor formFactor = Speakers;
    // The device id on the far side of the endpoint's first connector; empty: no topology.
    std::wstring connectedDeviceId;

    // The mix format.
    WORD channels = 2;
    DWORD rate = 48000;
    SampleKind mixKind = SampleKind::Float32;
    bool extensible = true;
    DWORD channelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;

    REFERENCE_TIME defaultPeriod = 100000;  // 10 ms
    REFERENCE_TIME minimumPeriod = 30000;
    REFERENCE_TIME streamLatency = 0;

    // What the calls answer.
    HRESULT activateResult = S_OK;
    HRESULT mixFormatResult = S_OK;
    HRESULT initializeResult = S_OK;  // e.g. AUDCLNT_E_DEVICE_IN_USE
    HRESULT startResult = S_OK;
    bool offersServices = true;

    // The low-latency engine (IAudioClient3).
    bool offersClient3 = true;
    HRESULT enginePeriodResult = S_OK;
    UINT32 engineFundamental = 48;
    UINT32 engineMinimum = 48;
    UINT32 engineMaximum = 480;
    HRESULT sharedStreamResult = S_OK;

    // Trouble after this many device periods of a started client (-1: never): the client's
    // calls fail with `failureResult`, or its event is no longer signalled.
    int failAfterPeriods = -1;
    HRESULT failureResult = AUDCLNT_E_DEVICE_INVALIDATED;
    int silentAfterPeriods = -1;
};

// The sample a fake capture endpoint delivers for channel `channel` of its frame `frame`,
// exactly representable in every integer kind.
float fakeCaptureSample(std::uint64_t frame, std::uint32_t channel);

// What the backend did with one client it activated.
struct FakeStreamRecord {
    bool initialised = false;
    bool lowLatency = false;        // through InitializeSharedAudioStream
    DWORD flags = 0;
    REFERENCE_TIME bufferDuration = 0;  // normal path
    UINT32 enginePeriod = 0;            // low-latency path
    WAVEFORMATEXTENSIBLE format{};
    UINT32 bufferFrames = 0;
    bool eventSet = false;
    bool started = false;
    int periods = 0;                    // device periods run
    std::vector<std::uint8_t> rendered;  // every frame released, in the stream's format
    std::uint32_t largestRenderRequest = 0;
};

class FakeCoreAudio {
public:
    FakeCoreAudio();
    ~FakeCoreAudio();

    void addEndpoint(const FakeEndpointSpec& spec);
    void setDefault(EDataFlow flow, const std::wstring& id);
    // The endpoint vanishes from enumeration and cannot be opened any more.
    void removeEndpoint(const std::wstring& id);

    // The enumerator to give the backend (one reference for the caller).
    IMMDeviceEnumerator* enumerator();

    // The notification client the backend registered, if any.
    IMMNotificationClient* registeredClient();

    // Every client activated on the endpoint, in order, as recorded so far.
    std::vector<FakeStreamRecord> streams(const std::wstring& id);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace korvane::standalone::testing
